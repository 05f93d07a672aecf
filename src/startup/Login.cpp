#include "startup/Login.h"

#include "crypto/CompatibleKeyStrength.h"
#include "ui/AccessibleRoles.h"
#include "ui/AppIcon.h"
#include "ui/FixedPitchFont.h"
#include "ui/FocusRing.h"
#include "ui/SecretLineEdit.h"
#include "ui/StrengthLabel.h"
#include "ui/Twips.h"
#include "ui/WindowFont.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

namespace {

// Below the three standard controls, a new master password needs a notice line,
// a second field and the choice of format, so the dialog grows by these many
// pixels.
constexpr int NoticeHeight = 36;
constexpr int RowStep = 24;

} // namespace

Login::Login(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Login"));
    setWindowTitle(QStringLiteral("Password"));
    // Painted at five sizes, each sent to the desktop when the window is
    // made: set once the dialog is up, so that it shows without waiting.
    QTimer::singleShot(0, this, [this] { setWindowIcon(AppIcon()); });
    setFont(WindowFont());

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("Notice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_label1 = new QLabel(QStringLiteral("Master Password:"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_mPwd = new SecretLineEdit(QStringLiteral("ShowMPwd"), this);
    m_mPwd->setObjectName(QStringLiteral("MPwd"));
    m_strength = new StrengthLabel(StrengthLabel::Wording::Line, this);
    m_strength->setObjectName(QStringLiteral("MPwdStrength"));
    m_label2 = new QLabel(QStringLiteral("Repeat:"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_repeat = new SecretLineEdit(QStringLiteral("ShowMPwdRepeat"), this);
    m_repeat->setObjectName(QStringLiteral("MPwdRepeat"));
    m_strong = new QCheckBox(
            QStringLiteral("S&trong encryption (recommended; older versions cannot open the file)"),
            this);
    m_strong->setObjectName(QStringLiteral("Strong"));
    m_start = new QPushButton(QStringLiteral("&Start"), this);
    m_start->setObjectName(QStringLiteral("Start"));
    m_start->setAutoDefault(false);
    m_start->setDefault(false);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("Message"));
    // Messages may quote a file's name or a system's reason: text, never markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    QPalette warn = m_message->palette();
    warn.setColor(QPalette::WindowText, QColor(170, 20, 20));
    m_message->setPalette(warn);

    setFixedWidthBoxes();
    nameControls();

    // Each box's eye right after the box, with the ring that shows its focus.
    QList<QWidget *> order;
    for (SecretLineEdit *box : {m_mPwd, m_repeat}) {
        order << box;
        if (QToolButton *eye = box->EyeButton()) {
            FocusRing::Add(eye);
            order << eye;
        }
    }
    order << m_strong << m_start;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    connect(m_mPwd, &QLineEdit::textChanged, this, &Login::updateStart);
    connect(m_repeat, &QLineEdit::textChanged, this, &Login::updateStart);
    connect(m_strong, &QCheckBox::toggled, this, &Login::updateStart);
    connect(m_start, &QPushButton::clicked, this, &Login::onStart);
    // Escape closes the dialog as its close box does, in encrypt mode only:
    // asking for the password (at start or locked), closing ends the program.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (m_startMode == 1)
            close();
    });
    layoutForMode();
}

// The password boxes in a fixed-width face, where I l 1 O 0 differ once shown.
void Login::setFixedWidthBoxes()
{
    QFont fixed = FixedPitchFont();
    fixed.setPointSizeF(font().pointSizeF() + 1);
    for (SecretLineEdit *box : {m_mPwd, m_repeat})
        box->setFont(fixed);
}

// For screen readers the window is a dialog, and each caption labels its box,
// its text unchanged.
void Login::nameControls()
{
    AccessibleRoles::Install();
    m_label1->setBuddy(m_mPwd);
    m_label2->setBuddy(m_repeat);
    m_mPwd->setAccessibleName(QStringLiteral("Master password"));
    m_repeat->setAccessibleName(QStringLiteral("Repeat the master password"));
}

void Login::EnterPassword(Store store)
{
    m_store = store;
    open(0, store != Store::Holds, store == Store::Missing);
}

void Login::CreateEncryptedFile(bool strong)
{
    open(1, true, strong);
}

bool Login::StrongEncryption() const
{
    return m_newPassword && m_strong->isChecked();
}

void Login::open(int startMode, bool newPassword, bool strong)
{
    if (!isVisible()) {
        load();
        m_strong->setChecked(strong);
    }
    // Whatever was shown before goes back under the mask.
    m_mPwd->Eye()->setChecked(false);
    m_repeat->Eye()->setChecked(false);
    m_startMode = startMode;
    m_newPassword = newPassword;
    m_start->setText(startMode == 1 ? QStringLiteral("&Encrypt") : QStringLiteral("&Start"));
    m_notice->setText(startMode == 1
                              ? QStringLiteral("Choose the master password that will protect your "
                                               "entries, and type it twice.")
                      : m_store == Store::Empty
                              ? QStringLiteral("The password store Data.txt is empty. Choose a "
                                               "master password for it and type it twice.")
                              : QStringLiteral("No password store exists yet. Choose a master "
                                               "password for it and type it twice."));
    layoutForMode();
    updateStart();
    show();
    raise();
    activateWindow();
    m_mPwd->setFocus();
    // Opened again over a wrong password: typing replaces it.
    m_mPwd->selectAll();
}

void Login::load()
{
    m_mPwd->Forget();
    m_repeat->Forget();
    m_message->clear();
}

void Login::layoutForMode()
{
    const int top = m_newPassword ? NoticeHeight : 0;
    const int extra = m_newPassword ? 2 * RowStep : 0;
    m_notice->setVisible(m_newPassword);
    m_label2->setVisible(m_newPassword);
    m_repeat->setVisible(m_newPassword);
    m_strong->setVisible(m_newPassword);
    m_notice->setGeometry(16, 6, 280, NoticeHeight - 6);
    m_label1->setGeometry(Twips::Rect(240, 240, 1335, 255).translated(0, top));
    m_mPwd->setGeometry(Twips::Rect(1680, 240, 2415, 285).translated(0, top));
    m_label2->setGeometry(Twips::Rect(240, 240, 1335, 255).translated(0, top + RowStep));
    m_repeat->setGeometry(Twips::Rect(1680, 240, 2415, 285).translated(0, top + RowStep));
    m_strong->setGeometry(m_label1->geometry().left(), m_repeat->geometry().bottom() + 6,
                          m_strong->sizeHint().width(), m_strong->sizeHint().height());
    m_start->setGeometry(Twips::Rect(1200, 720, 2295, 495).translated(0, top + extra));
    const QRect client = Twips::Rect(3300, 4785, 4680, 1530);
    // The format's caption is wider than the dialog's design: the dialog grows
    // to show it whole.
    const int width = m_newPassword ? std::max(client.width(), m_strong->geometry().right() + 16)
                                    : client.width();
    // A new master password's notice or refusal may take two lines.
    const int messageHeight = m_newPassword ? 2 * m_message->fontMetrics().lineSpacing() + 2 : 18;
    m_message->setGeometry(8, m_start->geometry().bottom() + 2, width - 16, messageHeight);
    // A new master password's estimated strength: right of its box, in the
    // room the format's caption gives the dialog.
    const QRect mPwdRect = m_mPwd->geometry();
    m_strength->setGeometry(mPwdRect.right() + 8, mPwdRect.top(), width - 8 - mPwdRect.right() - 8,
                            mPwdRect.height());
    const QSize size(width,
                     std::max(client.height() + top + extra, m_message->geometry().bottom() + 4));
    setFixedSize(size);
    // The client area goes to its designed place, not the frame: move()
    // would place the frame there under a window manager.
    if (!isVisible())
        setGeometry(QRect(client.topLeft(), size));
}

void Login::updateStart()
{
    const QString password = m_mPwd->text();
    const QString repeat = m_repeat->text();
    m_strength->ShowFor(m_newPassword ? password : QString());
    const bool agree = !password.isEmpty() && password == repeat;
    m_start->setEnabled(!m_busy && (!m_newPassword || agree));
    if (!m_busy)
        m_message->setText(typingMessage());
}

QString Login::typingMessage() const
{
    if (!m_newPassword)
        return {};
    const QString password = m_mPwd->text();
    const QString repeat = m_repeat->text();
    // Said only once the repeat is as long as the password: not while typing it.
    if (password != repeat && !repeat.isEmpty() && repeat.size() >= password.size())
        return QStringLiteral("The two passwords differ.");
    // The sealed format uses every byte; the compatible cipher does not.
    if (m_strong->isChecked())
        return {};
    return CompatibleKeyStrength::Notice(password);
}

void Login::onStart()
{
    if (m_busy)
        return;
    const QString password = m_mPwd->text();
    if (password.isEmpty()) {
        ShowMessage(QStringLiteral("Type the master password first."));
        m_mPwd->setFocus();
        return;
    }
    if (m_newPassword && password != m_repeat->text())
        return;
    if (m_newPassword && !m_strong->isChecked()) {
        if (const QString refusal = CompatibleKeyStrength::Refusal(password); !refusal.isEmpty()) {
            ShowMessage(refusal);
            return;
        }
    }
    emit started(m_startMode, password);
}

void Login::SetBusy(bool busy)
{
    m_busy = busy;
    m_mPwd->setReadOnly(busy);
    m_repeat->setReadOnly(busy);
    m_strong->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    updateStart();
    m_message->setText(busy ? QStringLiteral("Working: strong encryption takes a moment.")
                            : typingMessage());
}

void Login::ShowMessage(const QString &message)
{
    m_message->setText(message);
}

void Login::Unload()
{
    m_unloading = true;
    close();
    m_unloading = false;
    load();
}

void Login::closeEvent(QCloseEvent *event)
{
    // The work under way finishes the dialog's action; it cannot be dropped.
    if (m_busy && !m_unloading) {
        event->ignore();
        return;
    }
    if (!m_unloading && m_startMode == 0 && m_mayEnd && !m_mayEnd()) {
        event->ignore();
        return;
    }
    event->accept();
    if (!m_unloading)
        emit dismissed(m_startMode);
}

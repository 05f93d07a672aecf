// The strip below the bottom buttons: the displayed entry's notes and current
// one-time code with the detail panel, the boxes that edit them with the edit
// panel. The codes follow the clock while the window is shown and unlocked.
#include "ui/Main.h"

#include "platform/PlatformServices.h"
#include "ui/AppTitle.h"
#include "ui/ClipboardGuard.h"
#include "ui/FormParts.h"
#include "ui/MainGeometry.h"
#include "ui/NotesBox.h"
#include "ui/PanelStrip.h"
#include "ui/PlainText.h"
#include "ui/SecretLineEdit.h"
#include "ui/StatusLines.h"
#include "ui/ToolIcons.h"
#include "ui/WindowFont.h"

#include <QAction>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

using namespace FormParts;
using namespace MainGeometry;

namespace {

// The notes take the strip's left part; the one-time column stands under
// Close and reaches the frame's right edge.
constexpr int Margin = 8;
constexpr int ColumnWidth = 97;
constexpr int CaptionHeight = 14;
constexpr int BoxTop = 17;

// The code in two halves, easier to read and type: "287 082".
QString grouped(const QString &code)
{
    return code.left(code.size() / 2) + u' ' + code.mid(code.size() / 2);
}

QLabel *caption(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

void Main::buildNotesStrips()
{
    m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_codeTimer = new QTimer(this);
    m_codeTimer->setObjectName(QStringLiteral("CodeTimer"));
    m_codeTimer->setSingleShot(true);
    m_codeTimer->setTimerType(Qt::PreciseTimer);
    connect(m_codeTimer, &QTimer::timeout, this, &Main::refreshCodes);
    buildDetailStrip();
    buildEditStrip();

    auto *key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    key->setObjectName(QStringLiteral("CopyCodeKey"));
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, &Main::copyCodeKey);
}

void Main::buildDetailStrip()
{
    m_detailStrip = new PanelStrip(m_frame1, this);
    m_detailStrip->setObjectName(QStringLiteral("DetailStrip"));
    QWidget *s = m_detailStrip;
    caption(s, QStringLiteral("NotesLabel"), QStringLiteral("Notes:"));
    m_notes = new NotesBox(s);
    m_notes->setObjectName(QStringLiteral("Notes"));
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    m_notes->setReadOnly(true);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_notes->setFocusPolicy(Qt::StrongFocus);
    // On the window's ground, as the detail panel's values are: to read, not to type in.
    QPalette viewed = m_notes->palette();
    viewed.setColor(QPalette::Base, viewed.color(QPalette::Window));
    m_notes->setPalette(viewed);

    caption(s, QStringLiteral("OtpLabel"), QStringLiteral("One-time code:"));
    m_otpCode = new QLabel(s);
    m_otpCode->setObjectName(QStringLiteral("OtpCode"));
    m_otpCode->setAccessibleName(QStringLiteral("One-time code"));
    m_otpCode->setTextFormat(Qt::PlainText);
    QFont codeFont = WindowFont(12);
    codeFont.setBold(true);
    m_otpCode->setFont(codeFont);
    m_otpLeft = new QLabel(s);
    m_otpLeft->setObjectName(QStringLiteral("OtpSecondsLeft"));
    m_otpLeft->setAccessibleName(QStringLiteral("Seconds left"));
    m_otpLeft->setTextFormat(Qt::PlainText);
    m_copyOtp = toolButton(s, QStringLiteral("CopyOtp"), ToolIcons::Copy(),
                           QStringLiteral("Copy the one-time code (Ctrl+T)"), QRect());
    m_copyOtp->setAccessibleName(QStringLiteral("Copy the one-time code"));
    connect(m_copyOtp, &QToolButton::clicked, this, [this] {
        if (const PassCol::ItemPtr item = displayedItem())
            copyCode(item->Otp);
    });
    showEntryExtras(nullptr);
}

void Main::buildEditStrip()
{
    m_editStrip = new PanelStrip(m_frame2, this);
    m_editStrip->setObjectName(QStringLiteral("EditStrip"));
    QWidget *s = m_editStrip;
    QLabel *notesLabel = caption(s, QStringLiteral("ENotesLabel"), QStringLiteral("&Notes:"));
    m_eNotes = new NotesBox(s);
    m_eNotes->setObjectName(QStringLiteral("eNotes"));
    m_eNotes->setAccessibleName(QStringLiteral("Notes"));
    notesLabel->setBuddy(m_eNotes);

    QLabel *otpLabel = caption(s, QStringLiteral("EOtpLabel"), QStringLiteral("&One-time password:"));
    m_eOtp = new SecretLineEdit(QStringLiteral("ShowEOtp"), s);
    edit(s, QStringLiteral("eOtp"), QString(), QRect(), m_eOtp);
    m_eOtp->setAccessibleName(QStringLiteral("One-time password"));
    m_eOtp->setToolTip(QStringLiteral("An otpauth://totp/ URI or the base32 secret that the site "
                                      "shows when two-step sign-in is set up"));
    otpLabel->setBuddy(m_eOtp);
    m_showEOtp = m_eOtp->Eye();
    m_showEOtpButton = m_eOtp->EyeButton();
    if (m_showEOtpButton)
        m_showEOtpButton->setAccessibleName(QStringLiteral("Show the one-time password"));
    m_eOtpCode = new QLabel(s);
    m_eOtpCode->setObjectName(QStringLiteral("EOtpCode"));
    m_eOtpCode->setAccessibleName(QStringLiteral("One-time code"));
    m_eOtpCode->setTextFormat(Qt::PlainText);
    m_eOtpCode->setWordWrap(true);
    m_eOtpCode->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(m_eOtp, &QLineEdit::textChanged, this, &Main::onEditOtpChanged);
}

void Main::layoutNotesStrips(int dy)
{
    const QRect strip(0, DesignSize.height() + dy, width(), NotesStripHeight);
    const int column = m_frame1->geometry().right() + 1 - ColumnWidth;
    const int notesWidth = column - 7 - Margin;
    const int boxHeight = NotesStripHeight - BoxTop - 4;
    for (PanelStrip *s : {m_detailStrip, m_editStrip}) {
        s->setGeometry(strip);
        s->findChild<QLabel *>(s == m_detailStrip ? QStringLiteral("NotesLabel")
                                                  : QStringLiteral("ENotesLabel"))
                ->setGeometry(Margin, 2, notesWidth, CaptionHeight);
        s->findChild<QLabel *>(s == m_detailStrip ? QStringLiteral("OtpLabel")
                                                  : QStringLiteral("EOtpLabel"))
                ->setGeometry(column, 2, ColumnWidth, CaptionHeight);
    }
    m_notes->setGeometry(Margin, BoxTop, notesWidth, boxHeight);
    m_eNotes->setGeometry(Margin, BoxTop, notesWidth, boxHeight);
    m_otpCode->setGeometry(column, BoxTop, ColumnWidth - ToolWidth - 1, 24);
    m_copyOtp->setGeometry(column + ColumnWidth - ToolWidth, BoxTop + 4, ToolWidth, 17);
    m_otpLeft->setGeometry(column, BoxTop + 26, ColumnWidth, 17);
    m_eOtp->setGeometry(column, BoxTop, ColumnWidth, 19);
    m_eOtpCode->setGeometry(column, BoxTop + 22, ColumnWidth, boxHeight - 22);
}

void Main::SetClock(std::function<qint64()> msecsSinceEpoch)
{
    m_clock = std::move(msecsSinceEpoch);
    refreshCodes();
}

void Main::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshCodes();
    // Shown after a lock or at the start: followed from now on, and what
    // changed meanwhile is read once the window is up.
    watchDataFile();
    QMetaObject::invokeMethod(this, &Main::followDataFile, Qt::QueuedConnection);
}

void Main::showEntryExtras(const PassItem *item)
{
    m_notes->SetNotes(item ? item->Notes : QString());
    m_shownTotp.reset();
    const QString otp = item ? item->Otp : QString();
    if (!otp.isEmpty())
        if (auto parsed = Totp::Parse(otp))
            m_shownTotp = std::move(parsed).value();
    m_otpCode->setEnabled(m_shownTotp.has_value());
    m_copyOtp->setEnabled(m_shownTotp.has_value());
    if (!m_shownTotp) {
        m_otpCode->setText(otp.isEmpty() ? QStringLiteral("None") : QStringLiteral("Not valid"));
        m_otpCode->setAccessibleDescription(QString());
        m_otpLeft->clear();
    }
    refreshCodes();
}

void Main::editEntryExtras(const PassItem *item)
{
    m_eNotes->SetNotes(item ? item->Notes : QString());
    m_showEOtp->setChecked(false);
    // setText, unlike clear, leaves no undo step that would bring a secret back.
    m_eOtp->setText(item ? item->Otp : QString());
}

// A valid value shows its current code, to be checked against the site's
// before saving; an invalid one says so, and its tooltip why (too long to
// stand in the column).
void Main::onEditOtpChanged()
{
    m_editTotp.reset();
    m_eOtpCode->setToolTip(QString());
    m_eOtpCode->setAccessibleDescription(QString());
    const QString otp = m_eOtp->text();
    if (otp.isEmpty()) {
        m_eOtpCode->clear();
    } else if (auto parsed = Totp::Parse(otp)) {
        m_editTotp = std::move(parsed).value();
    } else {
        m_eOtpCode->setText(QStringLiteral("Not a valid one-time password"));
        // The reasons name a position or a parameter, never the secret.
        m_eOtpCode->setToolTip(PlainText::Tip(parsed.error().reason));
    }
    refreshCodes();
}

bool Main::refuseInvalidOtp()
{
    const Status valid = PassItem::CheckOtp(m_eOtp->text());
    if (valid)
        return false;
    m_platform.Ask(QStringLiteral("The one-time password cannot be kept.\n\n%1\n\nGive the "
                                  "otpauth://totp/ URI or the base32 secret that the site shows, "
                                  "or empty the box, then save again. Nothing has been saved.")
                           .arg(valid.error().reason),
                   PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
    m_eOtp->setFocus();
    return true;
}

// The codes of this second; the next refresh comes as the clock turns to the
// next second, while a code is there to be shown.
void Main::refreshCodes()
{
    if (!m_clock)
        return;
    const qint64 ms = m_clock();
    const qint64 now = ms / 1000;
    if (m_shownTotp) {
        const QString code = grouped(m_shownTotp->CodeAt(now));
        const QString left = QStringLiteral("%1 s left").arg(m_shownTotp->SecondsLeft(now));
        m_otpCode->setText(code);
        m_otpCode->setAccessibleDescription(code + QStringLiteral(", ") + left);
        m_otpLeft->setText(left);
    }
    if (m_editTotp) {
        const QString text = QStringLiteral("Code now: %1\n%2 s left")
                                     .arg(grouped(m_editTotp->CodeAt(now)))
                                     .arg(m_editTotp->SecondsLeft(now));
        m_eOtpCode->setText(text);
        m_eOtpCode->setAccessibleDescription(text);
    }
    if (isVisible() && !m_locked && (m_shownTotp || m_editTotp))
        m_codeTimer->start(int(1000 - ms % 1000));
    else
        m_codeTimer->stop();
}

void Main::copyCode(const QString &otp)
{
    if (otp.isEmpty()) {
        m_lines->Say(QStringLiteral("This entry has no one-time password."));
        return;
    }
    const auto totp = Totp::Parse(otp);
    if (!totp) {
        m_lines->Say(totp.error().reason);
        return;
    }
    m_clipboard->Copy(totp.value().CodeAt(m_clock() / 1000), QStringLiteral("One-time code"));
}

// Ctrl+T: the code of the one-time password being edited while the edit
// panel is open, else of the displayed entry.
void Main::copyCodeKey()
{
    if (focusInTextBox())
        return;
    if (m_frame2->isVisible())
        copyCode(m_eOtp->text());
    else if (const PassCol::ItemPtr item = displayedItem())
        copyCode(item->Otp);
}

// While locked the edit strip's boxes hold nothing; what they held waits in
// memory, as the password box's text does.
void Main::lockExtras()
{
    m_lockedNotes = m_eNotes->Notes();
    m_lockedOtp = m_eOtp->text();
    m_eNotes->SetNotes(QString());
    m_eOtp->Forget();
}

void Main::unlockExtras()
{
    m_eNotes->SetNotes(m_lockedNotes);
    m_eOtp->setText(m_lockedOtp);
    m_lockedNotes.clear();
    m_lockedOtp.clear();
}

#include "ui/Main.h"

#include "platform/PlatformServices.h"
#include "startup/SharedState.h"
#include "ui/AppIcon.h"
#include "ui/AppTitle.h"
#include "ui/ClickableLabel.h"
#include "ui/MaskedLabel.h"
#include "ui/PassListModel.h"
#include "ui/RevealToggle.h"
#include "ui/Twips.h"
#include "ui/WindowFont.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

namespace {

template <typename W>
W *place(W *widget, const QString &name, const QRect &twips)
{
    widget->setObjectName(name);
    widget->setGeometry(twips);
    return widget;
}

// A caption wider than its place may use the rest of its frame rather than be clipped.
QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &where)
{
    QLabel *l = place(new QLabel(text, parent), name, where);
    const int room = parent->width() - where.left() - 4;
    if (l->sizeHint().width() > where.width())
        l->resize(qMin(l->sizeHint().width(), qMax(room, where.width())), where.height());
    return l;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, const QRect &where)
{
    auto *b = place(new QPushButton(text, parent), name, where);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit *edit(QWidget *parent, const QString &name, const QString &text, const QRect &where)
{
    return place(new QLineEdit(text, parent), name, where);
}

} // namespace

Main::Main(SharedState &state, PlatformServices &platform, QWidget *parent)
    : QWidget(parent), m_state(state), m_platform(platform)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(AppTitle);
    setWindowIcon(AppIcon());
    setFont(WindowFont());
    resize(Twips::Rect(0, 0, 5580, 3840).size());

    m_model = new PassListModel(this);
    m_passList = place(new QTreeView(this), QStringLiteral("PassList"),
                       Twips::Rect(120, 120, 1815, 3135));
    m_passList->setModel(m_model);
    m_passList->setRootIsDecorated(false);
    m_passList->setUniformRowHeights(true);
    m_passList->setItemsExpandable(false);
    m_passList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_passList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_passList->header()->setStretchLastSection(true);
    m_passList->header()->setSectionsClickable(false);
    connect(m_passList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Main::onRowChanged);

    buildDetailPanel();
    buildEditPanel();

    m_create = button(this, QStringLiteral("Create"), QStringLiteral("&Create Encrypted File"),
                      Twips::Rect(120, 3360, 2415, 375));
    m_add = button(this, QStringLiteral("Add"), QStringLiteral("&Add"),
                   Twips::Rect(2640, 3360, 1335, 375));
    m_close = button(this, QStringLiteral("Close"), QStringLiteral("Clo&se"),
                     Twips::Rect(4080, 3360, 1335, 375));
    connect(m_create, &QPushButton::clicked, this, &Main::createRequested);
    connect(m_add, &QPushButton::clicked, this, &Main::onAdd);
    connect(m_close, &QPushButton::clicked, this, &Main::onClose);

    setTabOrder();
    clearDetailPanel();
    m_passList->setFocus();
}

void Main::buildDetailPanel()
{
    m_frame1 = place(new QGroupBox(QStringLiteral("Password Information"), this),
                     QStringLiteral("Frame1"), Twips::Rect(2040, 120, 3495, 3135));
    QWidget *f = m_frame1;
    label(f, QStringLiteral("Label1"), QStringLiteral("Site:"), Twips::Rect(240, 360, 615, 255));
    m_site = label(f, QStringLiteral("Site"), QStringLiteral("Site"),
                   Twips::Rect(1320, 360, 1935, 255));
    label(f, QStringLiteral("Label2"), QStringLiteral("Username:"),
          Twips::Rect(240, 720, 855, 255));
    m_userName = label(f, QStringLiteral("UserName"), QStringLiteral("UserName"),
                       Twips::Rect(1320, 720, 1935, 255));
    label(f, QStringLiteral("Label3"), QStringLiteral("Password:"),
          Twips::Rect(240, 1080, 855, 255));
    m_pwd = place(new MaskedLabel(f), QStringLiteral("Pwd"), Twips::Rect(1320, 1080, 1935, 255));
    QFont pwdFont = WindowFont(9.75);
    pwdFont.setBold(true);
    pwdFont.setItalic(true);
    m_pwd->setFont(pwdFont);
    m_pwd->SetCaption(QStringLiteral("Pwd"));

    // The eye sits just right of the password, in the frame's spare margin.
    const QRect pwdRect = m_pwd->geometry();
    m_showPwd = place(new QToolButton(f), QStringLiteral("ShowPwd"),
                      QRect(pwdRect.right() + 1, pwdRect.top(), 14, pwdRect.height()));
    m_showPwd->setIcon(RevealToggle::EyeIcon());
    m_showPwd->setIconSize(QSize(12, 12));
    m_showPwd->setAutoRaise(true);
    m_showPwd->setCheckable(true);
    m_showPwd->setFocusPolicy(Qt::NoFocus);
    m_showPwd->setToolTip(QStringLiteral("Show the password"));
    connect(m_showPwd, &QToolButton::toggled, this, [this](bool shown) {
        m_pwd->SetRevealed(shown);
        m_showPwd->setToolTip(shown ? QStringLiteral("Hide the password")
                                    : QStringLiteral("Show the password"));
    });

    label(f, QStringLiteral("Label4"), QStringLiteral("URL:  (Click the address to open browser)"),
          Twips::Rect(240, 1440, 3015, 255));
    m_url = place(new ClickableLabel(QStringLiteral("URL"), f), QStringLiteral("URL"),
                  Twips::Rect(360, 1680, 3015, 615));
    m_url->setWordWrap(true);
    m_url->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_url->setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = m_url->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    m_url->setPalette(linkPalette);
    connect(m_url, &ClickableLabel::clicked, this, &Main::onUrlClicked);

    m_edit = button(f, QStringLiteral("Edit"), QStringLiteral("&Edit"),
                    Twips::Rect(360, 2520, 1335, 375));
    m_delete = button(f, QStringLiteral("Delete"), QStringLiteral("Delete"),
                      Twips::Rect(1800, 2520, 1335, 375));
    connect(m_edit, &QPushButton::clicked, this, &Main::onEdit);
    connect(m_delete, &QPushButton::clicked, this, &Main::onDelete);
}

void Main::buildEditPanel()
{
    m_frame2 = place(new QGroupBox(QStringLiteral("Password Edit"), this),
                     QStringLiteral("Frame2"), Twips::Rect(2040, 120, 3495, 3135));
    QWidget *f = m_frame2;
    label(f, QStringLiteral("Label8"), QStringLiteral("Site:"), Twips::Rect(240, 360, 615, 255));
    m_eSite = edit(f, QStringLiteral("eSite"), QStringLiteral("Text1"),
                   Twips::Rect(1320, 360, 2055, 285));
    label(f, QStringLiteral("Label7"), QStringLiteral("Username:"),
          Twips::Rect(240, 720, 855, 255));
    m_eUserName = edit(f, QStringLiteral("eUserName"), QStringLiteral("Text2"),
                       Twips::Rect(1320, 720, 2055, 285));
    label(f, QStringLiteral("Label6"), QStringLiteral("Password:"),
          Twips::Rect(240, 1080, 855, 255));
    m_ePwd = edit(f, QStringLiteral("ePwd"), QStringLiteral("Text3"),
                  Twips::Rect(1320, 1080, 2055, 285));
    RevealToggle::AddTo(m_ePwd, QStringLiteral("ShowEPwd"));
    label(f, QStringLiteral("Label5"), QStringLiteral("URL:"), Twips::Rect(240, 1440, 495, 255));
    m_eURL = edit(f, QStringLiteral("eURL"), QStringLiteral("Text4"),
                  Twips::Rect(360, 1680, 3015, 735));
    m_eURL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_save = button(f, QStringLiteral("Save"), QStringLiteral("&Save"),
                    Twips::Rect(360, 2520, 1335, 375));
    m_cancelSave = button(f, QStringLiteral("CancelSave"), QStringLiteral("Cancel"),
                          Twips::Rect(1800, 2520, 1335, 375));
    connect(m_eSite, &QLineEdit::textChanged, this, &Main::UpdateSaveButton);
    connect(m_save, &QPushButton::clicked, this, &Main::onSave);
    connect(m_cancelSave, &QPushButton::clicked, this, &Main::onCancel);
    m_frame2->hide();
}

void Main::setTabOrder()
{
    const QList<QWidget *> order = {m_passList, m_edit,      m_add,  m_delete, m_close,
                                    m_create,   m_eSite,     m_eUserName, m_ePwd, m_eURL,
                                    m_save,     m_cancelSave};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Main::SetEncryptFileButton()
{
    m_create->setText(m_state.IsEncrypted ? QStringLiteral("&Change Encryption Password")
                                          : QStringLiteral("&Create Encrypted File"));
}

void Main::UpdatePassList()
{
    m_refilling = true;
    m_model->Refill(m_state.PassData);
    if (m_model->rowCount() > 0)
        m_passList->setCurrentIndex(m_model->index(0));
    m_refilling = false;
}

void Main::DisplayItem(const QString &iKey)
{
    const auto item = m_state.PassData.Item(iKey);
    if (!item)
        return;
    m_site->setText(item.value()->Site);
    m_userName->setText(item.value()->UserName);
    m_pwd->SetCaption(item.value()->PassWord);
    m_url->setText(item.value()->URL);
    m_edit->setEnabled(true);
    m_delete->setEnabled(true);
}

void Main::DisplaySelected()
{
    const QModelIndex current = m_passList->currentIndex();
    if (current.isValid())
        DisplayItem(m_model->KeyAt(current.row()));
    else
        clearDetailPanel();
}

void Main::clearDetailPanel()
{
    m_site->clear();
    m_userName->clear();
    m_pwd->SetCaption(QString());
    m_url->clear();
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

void Main::selectRow(const QString &key)
{
    const int row = m_model->RowOfKey(key);
    if (row < 0)
        return;
    m_refilling = true;
    m_passList->setCurrentIndex(m_model->index(row));
    m_passList->scrollTo(m_model->index(row));
    m_refilling = false;
}

void Main::onRowChanged()
{
    if (m_refilling)
        return;
    const QModelIndex current = m_passList->currentIndex();
    if (current.isValid())
        DisplayItem(m_model->KeyAt(current.row()));
}

void Main::onUrlClicked()
{
    const QString caption = m_url->text();
    if (caption.isEmpty())
        return;
    m_platform.OpenAddress(QUrl::fromUserInput(caption));
}

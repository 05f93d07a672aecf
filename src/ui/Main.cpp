#include "ui/Main.h"

#include "crypto/PasswordGenerator.h"
#include "platform/PlatformServices.h"
#include "startup/SharedState.h"
#include "ui/AppIcon.h"
#include "ui/AppTitle.h"
#include "ui/ClickableLabel.h"
#include "ui/ClipboardGuard.h"
#include "ui/MaskedLabel.h"
#include "ui/PassFilterModel.h"
#include "ui/PassListModel.h"
#include "ui/PlainText.h"
#include "ui/RevealToggle.h"
#include "ui/SecretLineEdit.h"
#include "ui/StrengthLabel.h"
#include "ui/ToolIcons.h"
#include "ui/Twips.h"
#include "ui/WindowFont.h"

#include <QAction>
#include <QActionGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

namespace {

// The designed client area; the window opens at it plus the strip below, and
// never gets smaller.
constexpr QSize DesignSize = Twips::Rect(0, 0, 5580, 3840).size();
// The strip below the designed controls: the find field and the status line
// on one row; the notice on a second row while there is one.
constexpr int StripRowHeight = 26;
constexpr int NoticeRowHeight = 18;
// A small tool button in a frame's spare margin, beside a value.
constexpr int ToolWidth = 14;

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
    QLabel *l = place(new QLabel(parent), name, where);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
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

// The four boxes hold one line each: a line break pasted or set at the end is
// dropped at once; one inside the text is refused at Save. box is made here
// unless a special one is given.
QLineEdit *edit(QWidget *parent, const QString &name, const QString &text, const QRect &where,
                QLineEdit *box = nullptr)
{
    auto *e = place(box ? box : new QLineEdit(parent), name, where);
    e->setText(text);
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString &now) {
        const QString kept = PlainText::WithoutTrailingLineBreaks(now);
        if (kept.size() == now.size())
            return;
        const int cursor = e->cursorPosition();
        e->setText(kept);
        e->setCursorPosition(qMin<int>(cursor, int(kept.size())));
    });
    return e;
}

QToolButton *toolButton(QWidget *parent, const QString &name, const QIcon &icon,
                        const QString &tip, const QRect &where)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setGeometry(where);
    b->setIcon(icon);
    b->setIconSize(QSize(12, 12));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    b->setToolTip(tip);
    return b;
}

// Shows value in a one-line label, elided when too long, with the whole value
// as tooltip then.
void showValue(QLabel *label, const QString &value)
{
    const QString shown = PlainText::Elided(value, label->font(), label->contentsRect().width());
    label->setText(shown);
    label->setToolTip(shown == value ? QString() : PlainText::Tip(value));
}

} // namespace

Main::Main(SharedState &state, PlatformServices &platform, QWidget *parent)
    : QWidget(parent), m_state(state), m_platform(platform)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(AppTitle);
    setWindowIcon(AppIcon());
    setFont(WindowFont());

    m_clipboard = new ClipboardGuard(this);

    m_model = new PassListModel(this);
    m_view = new PassFilterModel(this);
    m_view->setSourceModel(m_model);
    m_passList = place(new QTreeView(this), QStringLiteral("PassList"),
                       Twips::Rect(120, 120, 1815, 3135));
    m_passList->setModel(m_view);
    m_passList->setRootIsDecorated(false);
    m_passList->setUniformRowHeights(true);
    m_passList->setItemsExpandable(false);
    m_passList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_passList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_passList->header()->setStretchLastSection(true);
    // A click on "Item" cycles A to Z, Z to A, stored order (column -1).
    m_passList->header()->setSortIndicatorClearable(true);
    m_passList->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_passList->setSortingEnabled(true);
    m_passList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_passList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Main::onRowChanged);
    connect(m_passList, &QTreeView::customContextMenuRequested, this, &Main::onRowMenu);
    connect(m_passList, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        if (!m_displayedKey || keyAt(index) != *m_displayedKey)
            DisplayItem(keyAt(index));
        copyField(Field::PassWord);
    });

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

    buildStrip();
    buildShortcuts();
    buildRowMenu();
    watchSession();
    connect(m_clipboard, &ClipboardGuard::statusChanged, m_status, &QLabel::setText);

    const QSize opening(DesignSize.width(), DesignSize.height() + StripRowHeight);
    setMinimumSize(opening);
    resize(opening);
    layoutForSize();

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

    // The frame's spare margins: between a caption and its value a copy
    // button; right of the password its eye; right of the address caption
    // the address's copy button.
    const QRect userRect = m_userName->geometry();
    const QRect pwdRect = m_pwd->geometry();
    m_copyUserName = toolButton(f, QStringLiteral("CopyUserName"), ToolIcons::Copy(),
                                QStringLiteral("Copy the user name (Ctrl+B)"),
                                QRect(userRect.left() - ToolWidth - 1, userRect.top(), ToolWidth,
                                      userRect.height()));
    m_copyPwd = toolButton(f, QStringLiteral("CopyPwd"), ToolIcons::Copy(),
                           QStringLiteral("Copy the password (Ctrl+C)"),
                           QRect(pwdRect.left() - ToolWidth - 1, pwdRect.top(), ToolWidth,
                                 pwdRect.height()));
    m_showPwd = toolButton(f, QStringLiteral("ShowPwd"), RevealToggle::EyeIcon(),
                           QStringLiteral("Show the password (Ctrl+H)"),
                           QRect(pwdRect.right() + 1, pwdRect.top(), ToolWidth, pwdRect.height()));
    m_showPwd->setCheckable(true);
    connect(m_showPwd, &QToolButton::toggled, this, [this](bool shown) {
        m_pwd->SetRevealed(shown);
        m_showPwd->setToolTip(shown ? QStringLiteral("Hide the password (Ctrl+H)")
                                    : QStringLiteral("Show the password (Ctrl+H)"));
    });
    connect(m_copyUserName, &QToolButton::clicked, this, [this] { copyField(Field::UserName); });
    connect(m_copyPwd, &QToolButton::clicked, this, [this] { copyField(Field::PassWord); });

    label(f, QStringLiteral("Label4"), QStringLiteral("URL:  (Click the address to open browser)"),
          Twips::Rect(240, 1440, 3015, 255));
    m_url = place(new ClickableLabel(f), QStringLiteral("URL"), Twips::Rect(360, 1680, 3015, 615));
    m_url->setTextFormat(Qt::PlainText);
    m_url->setText(QStringLiteral("URL"));
    m_url->setWordWrap(true);
    m_url->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_url->setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = m_url->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    m_url->setPalette(linkPalette);
    connect(m_url, &ClickableLabel::clicked, this, &Main::onUrlClicked);
    // The address's copy button: at the right end of its first line, which
    // leaves it that room (see DisplayItem).
    const QRect urlRect = m_url->geometry();
    m_copyUrl = toolButton(f, QStringLiteral("CopyURL"), ToolIcons::Copy(),
                           QStringLiteral("Copy the address (Ctrl+U)"),
                           QRect(urlRect.right() + 1 - ToolWidth, urlRect.top(), ToolWidth,
                                 m_url->fontMetrics().height() + 2));
    connect(m_copyUrl, &QToolButton::clicked, this, [this] { copyField(Field::URL); });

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
    auto *ePwd = new SecretLineEdit(QStringLiteral("ShowEPwd"), f);
    m_ePwd = edit(f, QStringLiteral("ePwd"), QStringLiteral("Text3"),
                  Twips::Rect(1320, 1080, 2055, 285), ePwd);
    m_showEPwd = ePwd->Eye();
    // The eye inside the box is a tool button of the box's own: in the Tab order too.
    const auto eyes = m_ePwd->findChildren<QToolButton *>();
    if (!eyes.isEmpty()) {
        m_showEPwdButton = eyes.front();
        m_showEPwdButton->setObjectName(QStringLiteral("ShowEPwdButton"));
        m_showEPwdButton->setFocusPolicy(Qt::TabFocus);
    }
    label(f, QStringLiteral("Label5"), QStringLiteral("URL:"), Twips::Rect(240, 1440, 495, 255));

    // Generate sits under the password box, in the row the short "URL:" caption leaves free.
    const QRect ePwdRect = m_ePwd->geometry();
    m_generate = new QToolButton(f);
    m_generate->setObjectName(QStringLiteral("Generate"));
    m_generate->setText(QStringLiteral("&Generate"));
    m_generate->setToolTip(QStringLiteral("Fill in a new random password (Ctrl+G)"));
    m_generate->setPopupMode(QToolButton::MenuButtonPopup);
    m_generate->setFocusPolicy(Qt::TabFocus);
    auto *menu = new QMenu(m_generate);
    menu->setObjectName(QStringLiteral("GenerateMenu"));
    m_lengths = new QActionGroup(menu);
    for (int length : {16, 20, 32, 64}) {
        QAction *a = menu->addAction(QStringLiteral("%1 characters").arg(length));
        a->setObjectName(QStringLiteral("Length%1").arg(length));
        a->setCheckable(true);
        a->setData(length);
        a->setChecked(length == PasswordGenerator::DefaultLength);
        m_lengths->addAction(a);
    }
    menu->addSeparator();
    m_symbols = menu->addAction(QStringLiteral("With symbols"));
    m_symbols->setObjectName(QStringLiteral("WithSymbols"));
    m_symbols->setCheckable(true);
    m_withoutLookalikes = menu->addAction(QStringLiteral("Without look-alikes (I l 1 O 0)"));
    m_withoutLookalikes->setObjectName(QStringLiteral("WithoutLookalikes"));
    m_withoutLookalikes->setCheckable(true);
    m_generate->setMenu(menu);
    const int generateWidth = qMax(m_generate->sizeHint().width(), 74);
    m_generate->setGeometry(ePwdRect.right() + 1 - generateWidth, ePwdRect.bottom() + 2,
                            generateWidth, 18);
    connect(m_generate, &QToolButton::clicked, this, &Main::generatePassword);
    // The estimated strength: under the password box, left of Generate.
    m_ePwdStrength = new StrengthLabel(StrengthLabel::Wording::Word, f);
    m_ePwdStrength->setObjectName(QStringLiteral("EPwdStrength"));
    m_ePwdStrength->setGeometry(ePwdRect.left(), ePwdRect.bottom() + 2,
                                m_generate->x() - 4 - ePwdRect.left(), 18);

    m_eURL = edit(f, QStringLiteral("eURL"), QStringLiteral("Text4"),
                  Twips::Rect(360, 1680, 3015, 735));
    m_eURL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_save = button(f, QStringLiteral("Save"), QStringLiteral("&Save"),
                    Twips::Rect(360, 2520, 1335, 375));
    m_cancelSave = button(f, QStringLiteral("CancelSave"), QStringLiteral("Cancel"),
                          Twips::Rect(1800, 2520, 1335, 375));
    connect(m_eSite, &QLineEdit::textChanged, this, &Main::UpdateSaveButton);
    for (QLineEdit *box : {m_eSite, m_eUserName, m_ePwd})
        connect(box, &QLineEdit::textChanged, this, &Main::showPasswordStrength);
    connect(m_save, &QPushButton::clicked, this, &Main::onSave);
    connect(m_cancelSave, &QPushButton::clicked, this, &Main::onCancel);
    m_frame2->hide();
}

void Main::buildStrip()
{
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("Strip"));
    m_findLabel = new QLabel(QStringLiteral("&Find:"), m_strip);
    m_findLabel->setObjectName(QStringLiteral("FindLabel"));
    m_find = new QLineEdit(m_strip);
    m_find->setObjectName(QStringLiteral("Find"));
    m_find->setPlaceholderText(QStringLiteral("Ctrl+F"));
    m_find->setClearButtonEnabled(true);
    m_find->setToolTip(QStringLiteral("Shows the entries whose site, user name or address holds "
                                      "this text. Down or Enter: to the list; Escape: all "
                                      "entries."));
    m_find->installEventFilter(this);
    m_findLabel->setBuddy(m_find);
    connect(m_find, &QLineEdit::textChanged, this, &Main::onFindChanged);
    m_status = new QLabel(m_strip);
    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setTextFormat(Qt::PlainText);
    m_notice = new QLabel(m_strip);
    m_notice->setObjectName(QStringLiteral("Notice"));
    m_notice->setTextFormat(Qt::PlainText);
    QFont bold = m_notice->font();
    bold.setBold(true);
    m_notice->setFont(bold);
    QPalette warn = m_notice->palette();
    warn.setColor(QPalette::WindowText, QColor(170, 20, 20));
    m_notice->setPalette(warn);
    m_notice->hide();
    m_mergeCopies = new QToolButton(m_strip);
    m_mergeCopies->setObjectName(QStringLiteral("MergeCopies"));
    m_mergeCopies->setText(QStringLiteral("&Merge..."));
    m_mergeCopies->setToolTip(QStringLiteral("Fold the conflict copies' entries into Data.txt; "
                                             "an entry never goes, one that differs is kept "
                                             "twice."));
    m_mergeCopies->hide();
    connect(m_mergeCopies, &QToolButton::clicked, this, &Main::mergeConflictCopies);
}

// The designed order stays step for step; the added controls come after the
// designed ones: the detail panel's after Create (where the hidden edit panel
// begins), the edit panel's after CancelSave, then Find and the notice's Merge,
// before the list.
void Main::setTabOrder()
{
    QList<QWidget *> order = {m_passList, m_edit,         m_add,     m_delete,  m_close,
                              m_create,   m_copyUserName, m_copyPwd, m_showPwd, m_copyUrl,
                              m_eSite,    m_eUserName,    m_ePwd,    m_eURL,    m_save,
                              m_cancelSave};
    if (m_showEPwdButton)
        order << m_showEPwdButton;
    order << m_generate << m_find << m_mergeCopies;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Main::SetNotice(const QString &text)
{
    const bool had = !m_notice->isHidden();
    m_notice->setText(text);
    m_notice->setToolTip(text.isEmpty() ? QString() : PlainText::Tip(text));
    m_notice->setVisible(!text.isEmpty());
    const int change = (text.isEmpty() ? 0 : NoticeRowHeight) - (had ? NoticeRowHeight : 0);
    if (change == 0) {
        layoutForSize();
        return;
    }
    // The window grows or shrinks by the notice's row; the controls above stay.
    const int minHeight = DesignSize.height() + StripRowHeight
            + (text.isEmpty() ? 0 : NoticeRowHeight);
    if (change < 0)
        setMinimumHeight(minHeight);
    resize(width(), height() + change);
    setMinimumHeight(minHeight);
    layoutForSize();
}

void Main::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutForSize();
}

// The designed places at the designed size; a larger window gives the list
// the room, while the frames keep their distance to the right edge and the
// buttons and the strip theirs to the bottom.
void Main::layoutForSize()
{
    if (!m_strip)
        return;
    const int stripHeight = StripRowHeight + (m_notice->isHidden() ? 0 : NoticeRowHeight);
    const int dx = qMax(0, width() - DesignSize.width());
    const int dy = qMax(0, height() - DesignSize.height() - stripHeight);
    m_passList->setGeometry(Twips::Rect(120, 120, 1815, 3135).adjusted(0, 0, dx, dy));
    m_frame1->move(Twips::Rect(2040, 120, 3495, 3135).topLeft() + QPoint(dx, 0));
    m_frame2->move(m_frame1->pos());
    m_create->move(Twips::Rect(120, 3360, 2415, 375).topLeft() + QPoint(0, dy));
    m_add->move(Twips::Rect(2640, 3360, 1335, 375).topLeft() + QPoint(dx, dy));
    m_close->move(Twips::Rect(4080, 3360, 1335, 375).topLeft() + QPoint(dx, dy));

    const QRect list = m_passList->geometry();
    const int frameLeft = m_frame1->x();
    m_strip->setGeometry(0, DesignSize.height() + dy, width(), stripHeight);
    const int labelWidth = m_findLabel->sizeHint().width();
    const int findLeft = list.left() + labelWidth + 3;
    m_findLabel->setGeometry(list.left(), 5, labelWidth, 17);
    m_find->setGeometry(findLeft, 2, list.right() + 1 - findLeft, 21);
    m_status->setGeometry(frameLeft, 5, width() - frameLeft - 8, 17);
    const int mergeWidth = m_mergeCopies->isHidden() ? 0 : m_mergeCopies->sizeHint().width() + 4;
    m_notice->setGeometry(list.left(), StripRowHeight - 2, width() - 2 * list.left() - mergeWidth, 17);
    m_mergeCopies->setGeometry(width() - list.left() - mergeWidth + 4, StripRowHeight - 3,
                               mergeWidth - 4, NoticeRowHeight);
}

void Main::SetEncryptFileButton()
{
    m_create->setText(m_state.IsEncrypted ? QStringLiteral("&Change Encryption Password")
                                          : QStringLiteral("&Create Encrypted File"));
}

QString Main::keyAt(const QModelIndex &viewIndex) const
{
    return m_model->KeyAt(m_view->mapToSource(viewIndex).row());
}

void Main::UpdatePassList()
{
    m_refilling = true;
    m_model->Refill(m_state.PassData);
    if (m_view->rowCount() > 0)
        m_passList->setCurrentIndex(m_view->index(0, 0));
    m_refilling = false;
}

void Main::DisplayItem(const QString &iKey)
{
    const auto found = m_state.PassData.Item(iKey);
    if (!found)
        return;
    const PassItem &item = *found.value();
    m_displayedKey = item.Key;
    // Another entry, or the same one anew: its password starts masked.
    m_showPwd->setChecked(false);
    showValue(m_site, item.Site);
    showValue(m_userName, item.UserName);
    m_pwd->SetCaption(item.PassWord);
    const int lines = qMax(1, m_url->contentsRect().height() / m_url->fontMetrics().lineSpacing());
    const int urlWidth = m_url->contentsRect().width();
    const QString url = PlainText::ElidedLines(item.URL, m_url->font(), urlWidth, lines,
                                               urlWidth - ToolWidth - 2);
    m_url->setText(url);
    m_url->setToolTip(QString(url).remove(u'\n') == item.URL ? QString() : PlainText::Tip(item.URL));
    m_edit->setEnabled(true);
    m_delete->setEnabled(true);
    m_copyUserName->setEnabled(!item.UserName.isEmpty());
    m_copyPwd->setEnabled(!item.PassWord.isEmpty());
    m_copyUrl->setEnabled(!item.URL.isEmpty());
}

void Main::DisplaySelected()
{
    const QModelIndex current = m_passList->currentIndex();
    if (current.isValid())
        DisplayItem(keyAt(current));
    else
        clearDetailPanel();
}

void Main::clearDetailPanel()
{
    m_displayedKey.reset();
    m_showPwd->setChecked(false);
    for (QLabel *l : {m_site, m_userName, static_cast<QLabel *>(m_url)}) {
        l->clear();
        l->setToolTip(QString());
    }
    m_pwd->SetCaption(QString());
    for (QWidget *w : std::initializer_list<QWidget *>{m_edit, m_delete, m_copyUserName, m_copyPwd, m_copyUrl})
        w->setEnabled(false);
}

// Selects the row of key in the list as viewed; a row the find hides leaves
// the list without a selected row.
void Main::selectRow(const QString &key)
{
    const int row = m_model->RowOfKey(key);
    const QModelIndex index = row < 0 ? QModelIndex() : m_view->mapFromSource(m_model->index(row));
    m_refilling = true;
    if (index.isValid()) {
        m_passList->setCurrentIndex(index);
        m_passList->scrollTo(index);
    } else {
        m_passList->selectionModel()->clear();
    }
    m_refilling = false;
}

void Main::onRowChanged()
{
    if (m_refilling)
        return;
    const QModelIndex current = m_passList->currentIndex();
    if (current.isValid())
        DisplayItem(keyAt(current));
}

PassCol::ItemPtr Main::displayedItem() const
{
    if (!m_displayedKey)
        return nullptr;
    const auto found = m_state.PassData.Item(*m_displayedKey);
    return found ? found.value() : nullptr;
}

void Main::onUrlClicked()
{
    const PassCol::ItemPtr item = displayedItem();
    if (!item || item->URL.isEmpty())
        return;
    m_platform.OpenAddress(QUrl::fromUserInput(item->URL));
}

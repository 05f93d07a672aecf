#include "ui/DetailPanel.h"

#include "platform/PlatformServices.h"
#include "startup/SharedState.h"
#include "ui/AddressRule.h"
#include "ui/AppTitle.h"
#include "ui/ClickableLabel.h"
#include "ui/EntryCopy.h"
#include "ui/FormParts.h"
#include "ui/MainGeometry.h"
#include "ui/MaskedLabel.h"
#include "ui/NotesBox.h"
#include "ui/OtpClock.h"
#include "ui/PanelStrip.h"
#include "ui/PlainText.h"
#include "ui/RevealToggle.h"
#include "ui/ToolIcons.h"
#include "ui/WindowFont.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <utility>

using namespace FormParts;
using namespace MainGeometry;

DetailPanel::DetailPanel(QWidget *window, const SharedState &state, PlatformServices &platform,
                         ClipboardGuard &clipboard, OtpClock &clock)
    : QObject(window), m_state(state), m_platform(platform), m_clipboard(clipboard), m_clock(clock)
{
    buildFrame(window);
    connect(&m_clock, &OtpClock::ticked, this, &DetailPanel::refreshCode);
}

void DetailPanel::buildFrame(QWidget *window)
{
    m_frame = place(new QGroupBox(QStringLiteral("Password Information"), window),
                    QStringLiteral("Frame1"), Twips::Rect(2040, 120, 3495, 3135));
    QWidget *f = m_frame;
    QLabel *siteCaption = label(f, QStringLiteral("Label1"), QStringLiteral("Site:"),
                                Twips::Rect(240, 360, 615, 255));
    m_site = label(f, QStringLiteral("Site"), QStringLiteral("Site"),
                   Twips::Rect(1320, 360, 1935, 255));
    QLabel *userCaption = label(f, QStringLiteral("Label2"), QStringLiteral("Username:"),
                                Twips::Rect(240, 720, 855, 255));
    m_userName = label(f, QStringLiteral("UserName"), QStringLiteral("UserName"),
                       Twips::Rect(1320, 720, 1935, 255));
    QLabel *pwdCaption = label(f, QStringLiteral("Label3"), QStringLiteral("Password:"),
                               Twips::Rect(240, 1080, 855, 255));
    m_pwd = place(new MaskedLabel(f), QStringLiteral("Pwd"), Twips::Rect(1320, 1080, 1935, 255));
    QFont pwdFont = WindowFont(9.75);
    pwdFont.setBold(true);
    pwdFont.setItalic(true);
    m_pwd->setFont(pwdFont);
    m_pwd->SetCaption(QStringLiteral("Pwd"));
    m_pwd->setAccessibleName(QStringLiteral("Password"));

    QLabel *urlCaption = label(f, QStringLiteral("Label4"),
                               QStringLiteral("URL:  (Click the address to open browser)"),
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
    connect(m_url, &ClickableLabel::clicked, this, &DetailPanel::OpenAddress);

    // Each designed caption labels the value beside it for screen readers.
    siteCaption->setBuddy(m_site);
    userCaption->setBuddy(m_userName);
    pwdCaption->setBuddy(m_pwd);
    urlCaption->setBuddy(m_url);

    m_edit = button(f, QStringLiteral("Edit"), QStringLiteral("&Edit"),
                    Twips::Rect(360, 2520, 1335, 375));
    m_delete = button(f, QStringLiteral("Delete"), QStringLiteral("Delete"),
                      Twips::Rect(1800, 2520, 1335, 375));
    connect(m_edit, &QPushButton::clicked, this, &DetailPanel::editRequested);
    connect(m_delete, &QPushButton::clicked, this, &DetailPanel::deleteRequested);
    buildMargins();
    buildStrip(window);
}

// The frame's spare margins: between a caption and its value a copy button;
// right of the password its eye; at the right end of the address's first
// line, which leaves it that room (see Show), the address's copy button.
void DetailPanel::buildMargins()
{
    QWidget *f = m_frame;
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
    connect(m_copyUserName, &QToolButton::clicked, this, [this] { Copy(EntryField::UserName); });
    connect(m_copyPwd, &QToolButton::clicked, this, [this] { Copy(EntryField::PassWord); });
    const QRect urlRect = m_url->geometry();
    m_copyUrl = toolButton(f, QStringLiteral("CopyURL"), ToolIcons::Copy(),
                           QStringLiteral("Copy the address (Ctrl+U)"),
                           QRect(urlRect.right() + 1 - ToolWidth, urlRect.top(), ToolWidth,
                                 m_url->fontMetrics().height() + 2));
    connect(m_copyUrl, &QToolButton::clicked, this, [this] { Copy(EntryField::URL); });
    // Without a name of their own, they would be called by the frame's title.
    m_copyUserName->setAccessibleName(QStringLiteral("Copy the user name"));
    m_copyPwd->setAccessibleName(QStringLiteral("Copy the password"));
    m_showPwd->setAccessibleName(QStringLiteral("Show the password"));
    m_copyUrl->setAccessibleName(QStringLiteral("Copy the address"));
}

void DetailPanel::buildStrip(QWidget *window)
{
    m_strip = new PanelStrip(m_frame, window);
    m_strip->setObjectName(QStringLiteral("DetailStrip"));
    QWidget *s = m_strip;
    m_strip->AddCaptions(QStringLiteral("NotesLabel"), QStringLiteral("Notes:"),
                         QStringLiteral("OtpLabel"), QStringLiteral("One-time code:"));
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
    connect(m_copyOtp, &QToolButton::clicked, this, &DetailPanel::CopyCode);
}

PassCol::ItemPtr DetailPanel::ShownItem() const
{
    if (!m_shownKey)
        return nullptr;
    const auto found = m_state.PassData.Item(*m_shownKey);
    return found ? found.value() : nullptr;
}

void DetailPanel::Show(const QString &key)
{
    const auto found = m_state.PassData.Item(key);
    if (!found)
        return;
    const PassItem &item = *found.value();
    // A command that ends while the window is locked shows its entry at the unlock.
    if (m_locked) {
        m_lockedKey = item.Key;
        return;
    }
    m_shownKey = item.Key;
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
    showExtras(&item);
}

void DetailPanel::Clear()
{
    m_shownKey.reset();
    m_showPwd->setChecked(false);
    for (QLabel *l : {m_site, m_userName, static_cast<QLabel *>(m_url)}) {
        l->clear();
        l->setToolTip(QString());
    }
    m_pwd->SetCaption(QString());
    for (QWidget *w : std::initializer_list<QWidget *>{m_edit, m_delete, m_copyUserName, m_copyPwd, m_copyUrl})
        w->setEnabled(false);
    showExtras(nullptr);
}

// The entry's notes and the current code of its one-time password; null empties them.
void DetailPanel::showExtras(const PassItem *item)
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
    refreshCode();
}

void DetailPanel::refreshCode()
{
    if (m_shownTotp) {
        const qint64 now = m_clock.NowMs() / 1000;
        const QString code = OtpClock::Grouped(m_shownTotp->CodeAt(now));
        const QString left = QStringLiteral("%1 s left").arg(m_shownTotp->SecondsLeft(now));
        m_otpCode->setText(code);
        m_otpCode->setAccessibleDescription(code + QStringLiteral(", ") + left);
        m_otpLeft->setText(left);
    }
    m_clock.Need(this, m_shownTotp.has_value());
}

bool DetailPanel::OffersDelete() const
{
    return !m_frame->isHidden() && m_delete->isEnabled();
}

void DetailPanel::SetVisible(bool visible)
{
    m_frame->setVisible(visible);
}

void DetailPanel::Copy(EntryField field)
{
    if (const PassCol::ItemPtr item = ShownItem())
        if (const QString told = EntryCopy::Field(m_clipboard, *item, field); !told.isEmpty())
            emit said(told);
}

void DetailPanel::CopyCode()
{
    if (const PassCol::ItemPtr item = ShownItem())
        if (const QString told = EntryCopy::Code(m_clipboard, item->Otp, m_clock.NowMs() / 1000);
            !told.isEmpty())
            emit said(told);
}

// An address without a scheme is a web address; a scheme other than the web's
// hands the address to another program, so the user is asked first, No the
// default. When nothing opens it, the status line says so.
void DetailPanel::OpenAddress()
{
    const PassCol::ItemPtr item = ShownItem();
    const QString address = item ? item->URL.trimmed() : QString();
    if (address.isEmpty())
        return;
    const AddressRule::Target target = AddressRule::For(address);
    if (!target.url.isValid()) {
        emit said(QStringLiteral("%1 is not an address that can be opened.").arg(address));
        return;
    }
    if (target.askFirst) {
        const int answer = m_platform.Ask(
                QStringLiteral("Open %1 with the program your desktop chooses for %2?")
                        .arg(address, target.scheme),
                PlatformServices::MB_YESNO | PlatformServices::MB_ICONQUESTION
                        | PlatformServices::MB_DEFBUTTON2,
                AppTitle);
        if (answer != PlatformServices::IDYES)
            return;
    }
    if (!m_platform.OpenAddress(target.url))
        emit said(QStringLiteral("The desktop could not open %1.").arg(address));
}

void DetailPanel::ToggleReveal()
{
    if (m_shownKey)
        m_showPwd->toggle();
}

void DetailPanel::Mask()
{
    m_showPwd->setChecked(false);
}

void DetailPanel::Lock()
{
    m_locked = true;
    m_lockedKey = m_shownKey;
    Clear();
}

bool DetailPanel::Unlock()
{
    m_locked = false;
    const std::optional<QString> kept = std::exchange(m_lockedKey, std::nullopt);
    if (!kept || !m_state.PassData.Contains(*kept))
        return false;
    Show(*kept);
    return true;
}

void DetailPanel::Place(const QPoint &topLeft, int stripTop, int windowWidth)
{
    m_frame->move(topLeft);
    const int column = m_frame->geometry().right() + 1 - OtpColumnWidth;
    m_notes->setGeometry(
            m_strip->Place(QRect(0, stripTop, windowWidth, NotesStripHeight), column));
    m_otpCode->setGeometry(column, StripBoxTop, OtpColumnWidth - ToolWidth - 1, 24);
    m_copyOtp->setGeometry(column + OtpColumnWidth - ToolWidth, StripBoxTop + 4, ToolWidth, 17);
    m_otpLeft->setGeometry(column, StripBoxTop + 26, OtpColumnWidth, 17);
}

QWidget *DetailPanel::EditButton() const
{
    return m_edit;
}

QWidget *DetailPanel::DeleteButton() const
{
    return m_delete;
}

QList<QWidget *> DetailPanel::MarginStops() const
{
    return {m_copyUserName, m_copyPwd, m_showPwd, m_copyUrl};
}

QList<QWidget *> DetailPanel::StripStops() const
{
    return {m_notes, m_copyOtp};
}

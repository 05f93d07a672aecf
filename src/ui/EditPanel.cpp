#include "ui/EditPanel.h"

#include "entries/Merge.h"
#include "platform/PlatformServices.h"
#include "ui/AppTitle.h"
#include "ui/EntryCopy.h"
#include "ui/EventHook.h"
#include "ui/FormParts.h"
#include "ui/GenerateButton.h"
#include "ui/MainGeometry.h"
#include "ui/NotesBox.h"
#include "ui/OtpClock.h"
#include "ui/PanelStrip.h"
#include "ui/PlainText.h"
#include "ui/SecretLineEdit.h"
#include "ui/StrengthLabel.h"
#include "ui/ToolIcons.h"

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace FormParts;
using namespace MainGeometry;

EditPanel::EditPanel(QWidget *window, PlatformServices &platform, ClipboardGuard &clipboard,
                     OtpClock &clock)
    : QObject(window), m_platform(platform), m_clipboard(clipboard), m_clock(clock)
{
    buildFrame(window);
    buildPasswordTools();
    buildStrip(window);
    connect(&m_clock, &OtpClock::ticked, this, &EditPanel::refreshCode);
    m_frame->hide();
}

void EditPanel::buildFrame(QWidget *window)
{
    m_frame = place(new QGroupBox(QStringLiteral("Password Edit"), window),
                    QStringLiteral("Frame2"), Twips::Rect(2040, 120, 3495, 3135));
    QWidget *f = m_frame;
    QLabel *siteCaption = label(f, QStringLiteral("Label8"), QStringLiteral("Site:"),
                                Twips::Rect(240, 360, 615, 255));
    m_eSite = edit(f, QStringLiteral("eSite"), QStringLiteral("Text1"),
                   Twips::Rect(1320, 360, 2055, 285));
    QLabel *userCaption = label(f, QStringLiteral("Label7"), QStringLiteral("Username:"),
                                Twips::Rect(240, 720, 855, 255));
    m_eUserName = edit(f, QStringLiteral("eUserName"), QStringLiteral("Text2"),
                       Twips::Rect(1320, 720, 2055, 285));
    QLabel *pwdCaption = label(f, QStringLiteral("Label6"), QStringLiteral("Password:"),
                               Twips::Rect(240, 1080, 855, 255));
    m_ePwd = new SecretLineEdit(QStringLiteral("ShowEPwd"), f);
    edit(f, QStringLiteral("ePwd"), QStringLiteral("Text3"), Twips::Rect(1320, 1080, 2055, 285),
         m_ePwd);
    QLabel *urlCaption = label(f, QStringLiteral("Label5"), QStringLiteral("URL:"),
                               Twips::Rect(240, 1440, 495, 255));
    m_eURL = edit(f, QStringLiteral("eURL"), QStringLiteral("Text4"),
                  Twips::Rect(360, 1680, 3015, 735));
    m_eURL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_save = button(f, QStringLiteral("Save"), QStringLiteral("&Save"),
                    Twips::Rect(360, 2520, 1335, 375));
    m_cancel = button(f, QStringLiteral("CancelSave"), QStringLiteral("Cancel"),
                      Twips::Rect(1800, 2520, 1335, 375));
    // Save is enabled exactly while the site box holds text.
    connect(m_eSite, &QLineEdit::textChanged, this,
            [this] { m_save->setEnabled(!m_eSite->text().isEmpty()); });
    connect(m_save, &QPushButton::clicked, this, &EditPanel::saveRequested);
    connect(m_cancel, &QPushButton::clicked, this, &EditPanel::cancelRequested);

    // Each designed caption labels the box beside it for screen readers,
    // and each box has a name of its own rather than the frame's title.
    siteCaption->setBuddy(m_eSite);
    userCaption->setBuddy(m_eUserName);
    pwdCaption->setBuddy(m_ePwd);
    urlCaption->setBuddy(m_eURL);
    m_eSite->setAccessibleName(QStringLiteral("Site"));
    m_eUserName->setAccessibleName(QStringLiteral("User name"));
    m_ePwd->setAccessibleName(QStringLiteral("Password"));
    m_eURL->setAccessibleName(QStringLiteral("Address"));
}

// Beside the password box: its copy button in the frame's margin left of it,
// as in the detail panel; under it, in the row the short "URL:" caption
// leaves free, its strength and Generate.
void EditPanel::buildPasswordTools()
{
    const QRect ePwdRect = m_ePwd->geometry();
    m_generate = new GenerateButton(m_frame);
    const int generateWidth = qMax(m_generate->sizeHint().width(), 74);
    m_generate->setGeometry(ePwdRect.right() + 1 - generateWidth, ePwdRect.bottom() + 2,
                            generateWidth, 18);
    connect(m_generate, &QToolButton::clicked, this, &EditPanel::Generate);
    m_strength = new StrengthLabel(StrengthLabel::Wording::Word, m_frame);
    m_strength->setObjectName(QStringLiteral("EPwdStrength"));
    m_strength->setGeometry(ePwdRect.left(), ePwdRect.bottom() + 2,
                            m_generate->x() - 4 - ePwdRect.left(), 18);
    for (QLineEdit *box : {m_eSite, m_eUserName, static_cast<QLineEdit *>(m_ePwd)})
        connect(box, &QLineEdit::textChanged, this, &EditPanel::showPasswordStrength);

    m_copyEPwd = toolButton(m_frame, QStringLiteral("CopyEPwd"), ToolIcons::Copy(),
                            QStringLiteral("Copy the password (Ctrl+C)"),
                            QRect(ePwdRect.left() - ToolWidth - 1, ePwdRect.top(), ToolWidth,
                                  ePwdRect.height()));
    m_copyEPwd->setAccessibleName(QStringLiteral("Copy the password being edited"));
    m_copyEPwd->setEnabled(!m_ePwd->text().isEmpty());
    connect(m_copyEPwd, &QToolButton::clicked, this, [this] { Copy(EntryField::PassWord); });
    connect(m_ePwd, &QLineEdit::textChanged, m_copyEPwd,
            [this](const QString &text) { m_copyEPwd->setEnabled(!text.isEmpty()); });
    // The box's own copy would put a shown password on the clipboard for
    // good, and a masked one not at all: the whole password goes as a secret.
    EventHook::On(m_ePwd, QEvent::KeyPress, [this](QEvent *event) {
        if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
            return false;
        Copy(EntryField::PassWord);
        return true;
    });
}

void EditPanel::buildStrip(QWidget *window)
{
    m_strip = new PanelStrip(m_frame, window);
    m_strip->setObjectName(QStringLiteral("EditStrip"));
    const auto [notesCaption, otpCaption] = m_strip->AddCaptions(
            QStringLiteral("ENotesLabel"), QStringLiteral("&Notes:"), QStringLiteral("EOtpLabel"),
            QStringLiteral("&One-time password:"));
    m_eNotes = new NotesBox(m_strip);
    m_eNotes->setObjectName(QStringLiteral("eNotes"));
    m_eNotes->setAccessibleName(QStringLiteral("Notes"));
    notesCaption->setBuddy(m_eNotes);

    m_eOtp = new SecretLineEdit(QStringLiteral("ShowEOtp"), m_strip);
    edit(m_strip, QStringLiteral("eOtp"), QString(), QRect(), m_eOtp);
    m_eOtp->setAccessibleName(QStringLiteral("One-time password"));
    m_eOtp->setToolTip(QStringLiteral("An otpauth://totp/ URI or the base32 secret that the site "
                                      "shows when two-step sign-in is set up"));
    otpCaption->setBuddy(m_eOtp);
    if (m_eOtp->EyeButton())
        m_eOtp->EyeButton()->setAccessibleName(QStringLiteral("Show the one-time password"));
    m_eOtpCode = new QLabel(m_strip);
    m_eOtpCode->setObjectName(QStringLiteral("EOtpCode"));
    m_eOtpCode->setAccessibleName(QStringLiteral("One-time code"));
    m_eOtpCode->setTextFormat(Qt::PlainText);
    m_eOtpCode->setWordWrap(true);
    m_eOtpCode->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(m_eOtp, &QLineEdit::textChanged, this, &EditPanel::onOtpChanged);
}

void EditPanel::StartAdding()
{
    m_editKey.reset();
    m_eSite->clear();
    m_eUserName->clear();
    // setText, unlike clear, leaves no undo step that would bring a password back.
    m_ePwd->setText(QString());
    m_eURL->clear();
    fillExtras(nullptr);
}

// The boxes take the entry's values: whole, where a caption of the detail
// panel is cut short for its width.
void EditPanel::StartEditing(const PassItem &item)
{
    m_editKey = item.Key;
    m_eSite->setText(item.Site);
    m_eUserName->setText(item.UserName);
    m_ePwd->setText(item.PassWord);
    m_eURL->setText(item.URL);
    fillExtras(&item);
}

// The strip's boxes take item's notes and one-time password; null empties them.
void EditPanel::fillExtras(const PassItem *item)
{
    m_eNotes->SetNotes(item ? item->Notes : QString());
    m_eOtp->Eye()->setChecked(false);
    // setText, unlike clear, leaves no undo step that would bring a secret back.
    m_eOtp->setText(item ? item->Otp : QString());
}

void EditPanel::Open()
{
    m_frame->show();
    m_eSite->setFocus();
    m_start = EditedItem();
}

void EditPanel::Close()
{
    m_frame->hide();
}

bool EditPanel::IsOpen() const
{
    return !m_frame->isHidden();
}

PassItem EditPanel::EditedItem() const
{
    // While locked, the secrets are kept aside, not in their boxes.
    if (m_locked)
        return PassItem{m_eSite->text(), m_eUserName->text(), m_lockedPwd, m_eURL->text(),
                        {},              m_lockedNotes,       m_lockedOtp};
    return PassItem{m_eSite->text(), m_eUserName->text(), m_ePwd->text(), m_eURL->text(),
                    {},              m_eNotes->Notes(),   m_eOtp->text()};
}

bool EditPanel::Changed() const
{
    return IsOpen() && !Merge::Identical(EditedItem(), m_start);
}

QString EditPanel::Site() const
{
    return m_eSite->text();
}

void EditPanel::FocusSite()
{
    m_eSite->setFocus();
}

bool EditPanel::RefuseLineBreaks()
{
    const std::pair<QLineEdit *, QString> boxes[] = {{m_eSite, QStringLiteral("site")},
                                                     {m_eUserName, QStringLiteral("user name")},
                                                     {m_ePwd, QStringLiteral("password")},
                                                     {m_eURL, QStringLiteral("address")},
                                                     {m_eOtp, QStringLiteral("one-time password")}};
    for (const auto &[box, name] : boxes) {
        if (!PlainText::HasLineBreak(box->text()))
            continue;
        m_platform.Ask(QStringLiteral("The %1 holds a line break, and only the notes may hold "
                                      "more than one line.\n\nRemove the line break from the %1 "
                                      "(or type or paste it again on one line), then save again. "
                                      "Nothing has been saved.")
                               .arg(name),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
        box->setFocus();
        return true;
    }
    return false;
}

bool EditPanel::RefuseInvalidOtp()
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

void EditPanel::Generate()
{
    m_ePwd->setText(m_generate->NewPassword());
    m_ePwd->setFocus(Qt::OtherFocusReason);
    emit said(QStringLiteral("A new password of %1 characters is in the password box; "
                             "Save keeps it.")
                      .arg(m_generate->Length()));
}

// The site and the user name make a password that holds them weaker.
void EditPanel::showPasswordStrength()
{
    m_strength->ShowFor(m_ePwd->text(), {m_eSite->text(), m_eUserName->text()});
}

void EditPanel::Copy(EntryField field)
{
    if (const QString told = EntryCopy::Field(m_clipboard, EditedItem(), field); !told.isEmpty())
        emit said(told);
}

void EditPanel::CopyCode()
{
    if (const QString told = EntryCopy::Code(m_clipboard, m_eOtp->text(), m_clock.NowMs() / 1000);
        !told.isEmpty())
        emit said(told);
}

void EditPanel::ToggleReveal()
{
    m_ePwd->Eye()->toggle();
}

void EditPanel::Mask()
{
    m_ePwd->Eye()->setChecked(false);
    m_eOtp->Eye()->setChecked(false);
}

// A valid value shows its current code, to be checked against the site's
// before saving; an invalid one says so, and its tooltip why (too long to
// stand in the column).
void EditPanel::onOtpChanged()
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
    refreshCode();
}

void EditPanel::refreshCode()
{
    if (m_editTotp) {
        const qint64 now = m_clock.NowMs() / 1000;
        const QString text = QStringLiteral("Code now: %1\n%2 s left")
                                     .arg(OtpClock::Grouped(m_editTotp->CodeAt(now)))
                                     .arg(m_editTotp->SecondsLeft(now));
        m_eOtpCode->setText(text);
        m_eOtpCode->setAccessibleDescription(text);
    }
    m_clock.Need(this, m_editTotp.has_value());
}

void EditPanel::Lock()
{
    m_locked = true;
    m_lockedPwd = m_ePwd->text();
    m_lockedNotes = m_eNotes->Notes();
    m_lockedOtp = m_eOtp->text();
    // setText, unlike clear, leaves no undo step that would bring the text back.
    m_ePwd->setText(QString());
    m_eNotes->SetNotes(QString());
    m_eOtp->Forget();
}

void EditPanel::Unlock()
{
    m_locked = false;
    m_ePwd->setText(std::exchange(m_lockedPwd, QString()));
    m_eNotes->SetNotes(std::exchange(m_lockedNotes, QString()));
    m_eOtp->setText(std::exchange(m_lockedOtp, QString()));
}

void EditPanel::Place(const QPoint &topLeft, int stripTop, int windowWidth)
{
    m_frame->move(topLeft);
    const int column = m_frame->geometry().right() + 1 - OtpColumnWidth;
    m_eNotes->setGeometry(
            m_strip->Place(QRect(0, stripTop, windowWidth, NotesStripHeight), column));
    m_eOtp->setGeometry(column, StripBoxTop, OtpColumnWidth, 19);
    m_eOtpCode->setGeometry(column, StripBoxTop + 22, OtpColumnWidth, StripBoxHeight - 22);
}

QList<QWidget *> EditPanel::PanelStops() const
{
    QList<QWidget *> stops = {m_eSite, m_eUserName, m_ePwd, m_eURL, m_save, m_cancel, m_copyEPwd};
    if (m_ePwd->EyeButton())
        stops << m_ePwd->EyeButton();
    return stops << m_generate;
}

QList<QWidget *> EditPanel::StripStops() const
{
    QList<QWidget *> stops = {m_eNotes, m_eOtp};
    if (m_eOtp->EyeButton())
        stops << m_eOtp->EyeButton();
    return stops;
}

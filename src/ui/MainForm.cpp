// The designed form: each control's place in twips, its caption and its
// object name, and the controls added beside the designed ones.
#include "ui/Main.h"

#include "crypto/PasswordGenerator.h"
#include "ui/ClickableLabel.h"
#include "ui/FormParts.h"
#include "ui/MainGeometry.h"
#include "ui/MaskedLabel.h"
#include "ui/RevealToggle.h"
#include "ui/SecretLineEdit.h"
#include "ui/StatusLines.h"
#include "ui/StrengthLabel.h"
#include "ui/ToolIcons.h"
#include "ui/WindowFont.h"

#include <QAction>
#include <QActionGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace FormParts;
using namespace MainGeometry;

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
    connect(m_copyUserName, &QToolButton::clicked, this, [this] { copyField(EntryField::UserName); });
    connect(m_copyPwd, &QToolButton::clicked, this, [this] { copyField(EntryField::PassWord); });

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
    connect(m_copyUrl, &QToolButton::clicked, this, [this] { copyField(EntryField::URL); });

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
    m_showEPwdButton = ePwd->EyeButton();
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
    for (int length : {16, 24, 32, 64}) {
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
    QWidget *strip = m_lines->Strip();
    m_mergeCopies = new QToolButton(strip);
    m_mergeCopies->setObjectName(QStringLiteral("MergeCopies"));
    m_mergeCopies->setText(QStringLiteral("&Merge..."));
    m_mergeCopies->setToolTip(QStringLiteral("Fold the conflict copies' entries into Data.txt; "
                                             "an entry never goes, one that differs is kept "
                                             "twice."));
    m_mergeCopies->hide();
    connect(m_mergeCopies, &QToolButton::clicked, this, &Main::mergeConflictCopies);
    m_lines->SetNoticeAction(m_mergeCopies);
    m_lines->Follow(m_clipboard);
    connect(m_lines, &StatusLines::noticeRowChanged, this, &Main::fitNoticeRow);
}

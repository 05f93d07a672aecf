// Opening the displayed entry's address.
#include "ui/Main.h"

#include "platform/PlatformServices.h"
#include "ui/AddressRule.h"
#include "ui/AppTitle.h"

// An address without a scheme is a web address; a scheme other than the web's
// hands the address to another program, so the user is asked first, No the
// default. When nothing opens it, the status line says so.
void Main::onUrlClicked()
{
    const PassCol::ItemPtr item = displayedItem();
    const QString address = item ? item->URL.trimmed() : QString();
    if (address.isEmpty())
        return;
    const AddressRule::Target target = AddressRule::For(address);
    if (!target.url.isValid()) {
        ShowStatus(QStringLiteral("%1 is not an address that can be opened.").arg(address));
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
        ShowStatus(QStringLiteral("The desktop could not open %1.").arg(address));
}

#include "entries/PassItem.h"

#include "entries/RecordLine.h"

QString PassItem::RawData() const
{
    return RecordLine::Join({Site, UserName, PassWord, URL});
}

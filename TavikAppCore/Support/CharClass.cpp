#include "CharClass.h"

#include <unicode/uchar.h>

namespace CharClass {

Kind ofCluster(QStringView cluster)
{
    if (cluster.isEmpty())
        return Kind::separator;
    const QChar c = cluster.front();
    char32_t scalar = c.unicode();
    if (c.isHighSurrogate() && cluster.size() > 1 && cluster.at(1).isLowSurrogate())
        scalar = QChar::surrogateToUcs4(c, cluster.at(1));
    if (u_getIntPropertyValue(UChar32(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE)
        return Kind::number;
    if (u_hasBinaryProperty(UChar32(scalar), UCHAR_ALPHABETIC))
        return Kind::letter;
    return Kind::separator;
}

} // namespace CharClass

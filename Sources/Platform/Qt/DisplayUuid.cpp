// Display identifiers as name-based UUIDs.
#include "Qt/DisplayUuid.h"

#include <QString>
#include <QUuid>

namespace lumaro {

// Hashes a key made from the display's data, so equal input gives the same identifier on every
// run.
std::string displayUuid(const std::string& manufacturer, const std::string& model, const std::string& serial,
                        const std::string& name) {
    const bool edid = !manufacturer.empty() || !model.empty() || !serial.empty();
    // One non-empty EDID part is enough to ignore `name`; empty parts keep their colons, as in
    // "edid:A::7".
    const std::string key = edid ? "edid:" + manufacturer + ":" + model + ":" + serial : "name:" + name;
    const QUuid uuid = QUuid::createUuidV5(QUuid::fromString(u"6ba7b811-9dad-11d1-80b4-00c04fd430c8"),
                                           QString::fromStdString(key));
    return uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace lumaro

// The web module's one entry: the application finds it by name once the module is loaded.
#include "Preview/LocalSite.h"

extern "C" __attribute__((visibility("default"))) QWidget* lumaroOpenLocalSite(const QUrl& url,
                                                                               QWidget* parent) {
    return new lumaro::LocalSite(url, parent);
}

// The web module's entries: the application finds them by name once the module is loaded.
#include "Preview/LocalSite.h"

extern "C" __attribute__((visibility("default"))) QWidget* lumaroOpenLocalSite(const QUrl& url,
                                                                               QWidget* parent) {
    return new lumaro::LocalSite(url, parent);
}

extern "C" __attribute__((visibility("default"))) bool lumaroReopenLocalSite(QWidget* view, const QUrl& url) {
    auto* site = qobject_cast<lumaro::LocalSite*>(view);
    if (site)
        site->reopen(url);
    return site != nullptr;
}

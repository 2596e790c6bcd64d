// The user defaults of one suite: an INI file, written to disk after every change.
#include "Qt/Defaults.h"

#include "HomeFolder.h"

#include <QSettings>

#include <cstdlib>

namespace lumaro {

std::string Defaults::path(const std::string& suite) {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else
        base = HomeFolder::path() + "/.config";
    return base + "/Lumaro/" + suite + ".ini";
}

Defaults::Defaults(const std::string& suite)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(path(suite)), QSettings::IniFormat)) {}

Defaults::~Defaults() = default;

bool Defaults::contains(const std::string& key) const {
    return settings_->contains(QString::fromStdString(key));
}

std::optional<std::string> Defaults::string(const std::string& key) const {
    const QVariant value = settings_->value(QString::fromStdString(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toString().toStdString();
}

bool Defaults::flag(const std::string& key) const {
    return settings_->value(QString::fromStdString(key)).toBool();
}

bool Defaults::set(const std::string& key, const std::string& value) {
    settings_->setValue(QString::fromStdString(key), QString::fromStdString(value));
    return sync();
}

bool Defaults::set(const std::string& key, bool value) {
    settings_->setValue(QString::fromStdString(key), value);
    return sync();
}

bool Defaults::remove(const std::string& key) {
    settings_->remove(QString::fromStdString(key));
    return sync();
}

bool Defaults::sync() {
    // Written at once: a marker such as the first-launch flag must survive a crash right after.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

} // namespace lumaro

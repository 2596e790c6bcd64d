// The user defaults of one suite: an INI file, written to disk after every change.
#pragma once

#include <memory>
#include <optional>
#include <string>

class QSettings;

namespace lumaro {

class Defaults {
public:
    /// The suite's file is `$XDG_CONFIG_HOME/Lumaro/<suite>.ini` (`~/.config` when unset or not absolute).
    explicit Defaults(const std::string& suite);
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    static std::string path(const std::string& suite);

    bool contains(const std::string& key) const;
    /// The text stored under `key`; nothing when absent.
    std::optional<std::string> string(const std::string& key) const;
    /// The flag stored under `key`; false when absent.
    bool flag(const std::string& key) const;

    /// Stores and syncs at once; false when the file could not be written.
    bool set(const std::string& key, const std::string& value);
    bool set(const std::string& key, bool value);
    bool remove(const std::string& key);

private:
    bool sync();
    std::unique_ptr<QSettings> settings_;
};

} // namespace lumaro

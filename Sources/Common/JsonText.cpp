// A depth-counting SAX pass before the tree is built, so hostile nesting costs nothing.
#include "JsonText.h"

#include <string>

namespace lumaro {

namespace {

class DepthCheck final : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool enter() { return ++depth_ <= JsonText::maxDepth; }
    bool leave() {
        --depth_;
        return true;
    }
    int depth_ = 0;
};

} // namespace

std::optional<nlohmann::json> JsonText::parse(std::string_view text) {
    DepthCheck check;
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &check))
        return std::nullopt;
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

} // namespace lumaro

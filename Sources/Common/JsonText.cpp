// Depth-bounded JSON parsing in one pass over the text.
#include "JsonText.h"

#include <string>

namespace lumaro {

namespace {

// Builds the tree as nlohmann's own parse does and stops at the first value nested too deeply, so the text
// is read once and hostile nesting never becomes a tree.
class BoundedBuilder {
public:
    using Json = nlohmann::json;
    explicit BoundedBuilder(Json& result) : builder_(result, /*allow_exceptions=*/false) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return builder_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return builder_.string(value); }
    bool binary(Json::binary_t& value) { return builder_.binary(value); }
    bool start_object(std::size_t size) { return enter() && builder_.start_object(size); }
    bool key(Json::string_t& name) { return builder_.key(name); }
    bool end_object() { return leave() && builder_.end_object(); }
    bool start_array(std::size_t size) { return enter() && builder_.start_array(size); }
    bool end_array() { return leave() && builder_.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return builder_.parse_error(position, token, error);
    }

private:
    bool enter() { return ++depth_ <= JsonText::maxDepth; }
    bool leave() {
        --depth_;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> builder_;
    int depth_ = 0;
};

} // namespace

std::optional<nlohmann::json> JsonText::parse(std::string_view text) {
    nlohmann::json value;
    BoundedBuilder builder(value);
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder) || value.is_discarded())
        return std::nullopt;
    return value;
}

} // namespace lumaro

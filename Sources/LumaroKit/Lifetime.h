// The life of an owner as its callbacks see it: one that runs after the owner ended does nothing.
#pragma once

#include <memory>

namespace lumaro {

class Lifetime {
public:
    /// What a callback holds; copyable, and readable on any thread.
    class Token {
    public:
        bool ended() const { return life_.expired(); }

    private:
        friend class Lifetime;
        explicit Token(std::weak_ptr<const int> life) : life_(std::move(life)) {}
        std::weak_ptr<const int> life_;
    };

    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Token token() const { return Token(life_); }
    /// Ends every token now, before the owner's members go; the destructor does it too.
    void end() { life_.reset(); }

private:
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

} // namespace lumaro

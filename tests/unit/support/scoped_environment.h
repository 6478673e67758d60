// An environment variable set (or unset, for nullptr) for one scope.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kalv::test_support {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, since setenv or unsetenv may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Objects for the same name must end in reverse order of creation, as nested scopes do, or an
    // outdated value comes back.
    ~ScopedEnvironment() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    // Empty when the variable was unset, which differs from set to an empty string.
    std::optional<std::string> old_;
};

}  // namespace kalv::test_support

// The work record of one case in <base>.wk0 to <base>.wk2: the case number
// (signed 32-bit), then one slot per model and interaction variable at the
// variable's slot offset. Numeric slots hold a double (16-byte interaction
// slots a 16-bit code, then the product at offset 8), categorical slots a
// 16-bit code index. Markers stand for values still to impute and values
// that do not apply.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace impute::procedure {

// Sentinels, compared as doubles (the data set's own missing code byte for
// byte, since /SAS mode takes it from the file).
constexpr double kDefaultMissingCode = -DBL_MAX;  // FF FF FF FF FF FF EF FF
constexpr double kImputeMarker = -DBL_MAX / 4;    // FF FF FF FF FF FF CF FF: still to impute
constexpr double kRestrictedMarker = -DBL_MAX / 2;  // FF FF FF FF FF FF DF FF: does not apply
constexpr std::int16_t kCodeToImpute = -1;
constexpr std::int16_t kCodeNotApplying = -2;

// Offset of the product in the 16-byte slot of a numeric interaction.
constexpr std::int32_t kInteractionProductOffset = 8;

// Bytes of the record before the first slot.
constexpr std::int32_t kCaseNumberBytes = 4;

inline std::int32_t record_case(const unsigned char* record) {
    std::int32_t value;
    std::memcpy(&value, record, sizeof value);
    return value;
}
inline void set_record_case(unsigned char* record, std::int32_t value) { std::memcpy(record, &value, sizeof value); }

inline double slot_number(const unsigned char* record, std::int32_t offset) {
    double value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}
inline void set_slot_number(unsigned char* record, std::int32_t offset, double value) {
    std::memcpy(record + offset, &value, sizeof value);
}

inline int slot_code(const unsigned char* record, std::int32_t offset) {
    std::int16_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}
inline void set_slot_code(unsigned char* record, std::int32_t offset, int code) {
    const auto value = static_cast<std::int16_t>(code);
    std::memcpy(record + offset, &value, sizeof value);
}

// A code of the code tables: a double, or 8 characters of a character
// variable. Kept as bytes: character codes are never handled as doubles.
struct CodeValue {
    unsigned char bytes[8];

    static CodeValue of_number(double number) {
        CodeValue code;
        std::memcpy(code.bytes, &number, sizeof number);
        return code;
    }
    double number() const {
        double value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    bool same_bytes(const unsigned char* other) const { return std::memcmp(bytes, other, sizeof bytes) == 0; }
};

}  // namespace impute::procedure

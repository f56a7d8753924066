#pragma once

namespace vesk::v2 {

// An integer of type T that always lies in [Low, High]. A value outside the
// range is clamped to the nearer end when the object is made, so a holder
// never has to check again. Callers that must reject an out-of-range value
// (rather than clamp it) test it before they construct one.
template <typename T, T Low, T High>
class RangedInteger {
    static_assert(Low <= High, "empty range");

public:
    static constexpr T lowest = Low;
    static constexpr T highest = High;

    constexpr RangedInteger() = default;
    constexpr explicit RangedInteger(T value) : value_(clamp(value)) {}

    constexpr T value() const { return value_; }

    static constexpr bool inRange(T value) { return !(value < Low) && !(High < value); }

    friend constexpr bool operator==(RangedInteger a, RangedInteger b) { return a.value_ == b.value_; }
    friend constexpr bool operator!=(RangedInteger a, RangedInteger b) { return a.value_ != b.value_; }

private:
    static constexpr T clamp(T value) {
        if (value < Low) return Low;
        if (High < value) return High;
        return value;
    }

    T value_ = Low;
};

}  // namespace vesk::v2

#pragma once

namespace nx::sdk::analytics {

/** A box in fractions of the frame, origin at the top left. */
struct Rect
{
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const Rect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

} // namespace nx::sdk::analytics

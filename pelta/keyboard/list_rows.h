// Row arithmetic shared by the keyboard pages' lists: fixed-height rows scrolled by a pixel offset.
#pragma once

#include <algorithm>

#include "pelta/core/geometry.h"

namespace Pelta {

struct ListRows {
    int rowHeight = 1;
    int count = 0;
    int offset = 0; // content pixels scrolled out at the top

    // The row under a window point of a list at rect; -1 outside the rows.
    int RowAt(CRect rect, CPoint pt) const {
        if (!rect.PtInRect(pt) || rowHeight <= 0) return -1;
        const int row = (pt.y - rect.top + offset) / rowHeight;
        return row >= 0 && row < count ? row : -1;
    }
    // First and last row that show in a list visibleHeight high (last < first when there is none).
    void Visible(int visibleHeight, int& first, int& last) const {
        if (rowHeight <= 0 || count == 0) {
            first = 0, last = -1;
            return;
        }
        first = std::max(0, offset / rowHeight);
        last = std::min(count - 1, (visibleHeight + offset) / rowHeight);
    }
    // Row i relative to the list's top-left, as drawn now.
    CRect Row(int i, int width) const { return CRect::FromSize(0, i * rowHeight - offset, width, rowHeight); }
};

} // namespace Pelta

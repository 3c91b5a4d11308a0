#include "ui/star_button.h"

#include "render/star_mask.h"
#include "search/shared.h"
#include "ui/input.h"
#include "ui/interact.h"
#include "ui/style.h"
#include "ui/tooltip.h"

Rect star_inner_rect(Rect r) {
    i64 inset = (i64)((f64)r.w * 0.18);
    return Rect{r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset};
}

u32 star_colour(bool filled, bool hovered) {
    if (hovered) return ui_colour(filled ? COL_STAR_FILLED_HOVERED : COL_STAR_EMPTY_HOVERED);
    return ui_colour(filled ? COL_STAR_FILLED : COL_STAR_EMPTY);
}

bool star_button(FrameLayout *l, Rect r, bool filled, Str tip) {
    Interaction it = ui_interact(l, r, HIT_LEFT);
    bool hovered = it.hovered, clicked = it.clicked != 0;
    tooltip_offer(r, hovered, tip);
    if (clicked) redraw_requested = true;
    Rect inner = star_inner_rect(r);
    if (inner.w >= 1 && inner.h >= 1) {
        // Looked up in the cache, rasterised on the first use of a size.
        const StarMask *mask = star_mask_for_size(inner.w, inner.h);
        if (mask && mask->mask)
            blend_coverage(l->buffer, l->clip, mask->mask, mask->w, mask->h, Point{inner.x, inner.y},
                           star_colour(filled, hovered));
    }
    return clicked;
}

// Hit_box_draw: a hit box queued for the debug views, mirrored with its task.
#include "game/common/wrap.h"
#include "game/core/overlay.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/world/hit_types.h"
#include "game/world/world_links.h"

void Hit_box_draw(const TASK* task, const HIT_BOX* box, uint32_t colour) {
  int32_t x = box->x, y = box->y, w = box->w, h = box->h;
  if (task->drawFlags & 1) {
    x = -x;
    w = -w;
  }
  if (task->drawFlags & 2) {
    y = -y;
    h = -h;
  }
  const int32_t sx = Int16of(task->posLink->absX) - Int16of(Camera_x);
  const int32_t sy = Int16of(task->posLink->absY) - Int16of(Camera_y);
  Debug_box(sx + x, sy + y, w, h, colour);
}

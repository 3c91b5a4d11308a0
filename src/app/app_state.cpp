#include "app/app_state.h"

i32 refresh_hz = 60;
i32 frame_period_us = 1000000 / 60;

// One input field's text: UiState's path_field and query_field are these.
// Interface thread only; the search thread sees copies in posted_order.
#pragma once

#include "core/buffers.h"

typedef StrBuf TextField;

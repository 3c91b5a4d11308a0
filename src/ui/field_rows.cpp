#include "ui/field_rows.h"

// Placeholder until the field rows land.
bool saved_list_open = false;

#pragma once
// Every code table of the layout and its conversions.

#include "model/codes/code_table.h"
#include "model/codes/dfe_codes.h"
#include "model/codes/nfe_codes.h"
#include "model/codes/nfe_descriptions.h"
#include "model/codes/nfe_layout_codes.h"
#include "model/codes/table_codes.h"

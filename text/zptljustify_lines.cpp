#include "text/zptljustify_internal.h"

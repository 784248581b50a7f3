// Public header of the core library: text, dates, locale, numbers, INI, errors.
#pragma once

#include "core/clock.h"
#include "core/datetime.h"
#include "core/exceptions.h"
#include "core/ini.h"
#include "core/locale.h"
#include "core/numfmt.h"
#include "core/text.h"
#include "core/ui_dispatcher.h"

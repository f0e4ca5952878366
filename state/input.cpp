/*
 * Holds the one input record, which starts with nothing pressed.
 */
#include "input.h"

FrameInput Input;

// The compact binary encoding and the content hash in one include.
#pragma once

#include "format/cable.hpp"
#include "format/codec.hpp"
#include "format/decoder.hpp"
#include "format/encoder.hpp"
#include "format/error.hpp"
#include "format/utf8.hpp"

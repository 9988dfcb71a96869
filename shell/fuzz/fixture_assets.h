// A small asset table for the harnesses that serve assets: an entry file, a script, a nested
// index and an SVG, compressed once per process, plus one entry whose stream is corrupt.
#pragma once

#include "embedded_assets.h"

namespace quarvel::fuzz {

const shell::EmbeddedAssetTable& fixture_assets();

}  // namespace quarvel::fuzz

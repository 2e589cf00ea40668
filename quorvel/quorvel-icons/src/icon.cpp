/*
 * Gives each icon its text name and its outline. The numeric value of the enumerator indexes the
 * name table, while a switch picks the drawing function, some of which serve several icons through
 * an argument for direction, angle, axis or state. The two lookups are independent, so a new icon
 * needs an entry in both. Outlines are in the 24-unit grid that grid_transform later scales to the
 * target rectangle. A value outside the enumeration yields an empty name and an empty path, not an
 * error.
 */
#include <array>

#include "quorvel_icons/drawings.hpp"
#include "quorvel_icons/icon.hpp"

namespace quorvel_icons {

// Ties the count to eye as the highest enumerator. When another one is added behind it, this line
// has to name the new one, and kIconCount has to grow with it.
static_assert(static_cast<std::size_t>(Icon::eye) + 1 == kIconCount);

namespace {

// The position in this list is the enumerator's value, so the order must match the enumeration:
// value 0 gives "file" and value 5 gives "plus". Too many names do not compile, but too few leave
// empty views at the end, and two swapped names go unnoticed by the compiler.
constexpr std::array<std::string_view, kIconCount> kNames {
  "file", "folder", "folder_open", "save", "open", "plus", "minus", "x", "check", "edit", "trash",
  "chevron_up", "chevron_down", "chevron_left", "chevron_right", "home", "search", "info", "warning", "error",
  "bell", "settings", "more", "play", "pause", "stop", "skip_back", "skip_forward", "rewind", "fast_forward",
  "volume", "volume_mute", "repeat", "shuffle", "record", "equalizer", "camera", "gauge", "image", "music",
  "film", "archive", "code", "file_text", "link", "font", "grid", "rows", "table", "columns", "globe",
  "mountain", "leaf", "user", "droplet", "clock", "power", "mail", "keyboard", "palette", "lock", "key",
  "monitor", "sparkle", "mic", "mouse", "cloud", "moon", "refresh", "puzzle", "copy", "move", "eyedropper",
  "marquee", "bucket", "brush", "eraser", "gradient", "wand", "lasso", "polygon", "type", "stamp", "bandage",
  "pen", "layers", "select_all", "expand", "contract", "scissors", "paste", "duplicate", "crop", "trim",
  "mask", "invert", "mirror", "mirror_v", "square", "circle", "rounded_square", "star", "hexagon", "line",
  "flatten", "rotate_cw", "rotate_ccw", "shadow", "brightness", "contrast", "color_wheel", "blur", "levels",
  "curve", "segment", "heart", "upscale", "list_prev", "list_next", "eye",
};

}  // namespace

// The view refers to string literals, so it stays valid for the whole run of the program and the
// caller has nothing to free.
std::string_view name(Icon icon) {
  // The conversion to an unsigned type lets one comparison cover both ends: a negative value would
  // become a huge index and fail the test as well.
  const auto i = static_cast<std::size_t>(icon);
  // A value outside the enumeration has no name.
  return i < kNames.size() ? kNames[i] : std::string_view {};
}

// Builds a new path on each call and keeps no cache, which is why paint_icon checks the rectangle
// before it calls this.
vector::BezPath path(Icon icon) {
  // There is no default label, so compilers that check switches over enumerations can warn when an
  // enumerator has no case.
  switch (icon) {
    case Icon::file: return path_file();
    case Icon::folder: return path_folder();
    case Icon::folder_open: return path_folder_open();
    case Icon::save: return path_save();
    case Icon::open: return path_open();
    case Icon::plus: return path_plus();
    case Icon::minus: return path_minus();
    case Icon::x: return path_x();
    case Icon::check: return path_check();
    case Icon::edit: return path_edit();
    case Icon::trash: return path_trash();
    // One arrow serves four icons. The angle is in degrees and turns clockwise from up: 0 is up,
    // 90 right, 180 down and 270 left.
    case Icon::chevron_up: return path_chevron(0);
    case Icon::chevron_down: return path_chevron(180);
    case Icon::chevron_left: return path_chevron(270);
    case Icon::chevron_right: return path_chevron(90);
    case Icon::home: return path_home();
    case Icon::search: return path_search();
    case Icon::info: return path_info();
    case Icon::warning: return path_warning();
    case Icon::error: return path_error();
    case Icon::bell: return path_bell();
    case Icon::settings: return path_settings();
    case Icon::more: return path_more();
    case Icon::play: return path_play();
    case Icon::pause: return path_pause();
    case Icon::stop: return path_stop();
    case Icon::skip_back: return path_skip(Direction::backward);
    case Icon::skip_forward: return path_skip(Direction::forward);
    case Icon::rewind: return path_seek(Direction::backward);
    case Icon::fast_forward: return path_seek(Direction::forward);
    case Icon::volume: return path_volume(Sound::on);
    case Icon::volume_mute: return path_volume(Sound::muted);
    case Icon::repeat: return path_repeat();
    case Icon::shuffle: return path_shuffle();
    case Icon::record: return path_circle(12, 12, 5, 20);
    case Icon::equalizer: return path_equalizer();
    case Icon::camera: return path_camera();
    case Icon::gauge: return path_gauge();
    case Icon::image: return path_image();
    case Icon::music: return path_music();
    case Icon::film: return path_film();
    case Icon::archive: return path_archive();
    case Icon::code: return path_code();
    case Icon::file_text: return path_file_text();
    case Icon::link: return path_link();
    case Icon::font: return path_font();
    case Icon::grid: return path_grid();
    case Icon::rows: return path_rows();
    case Icon::table: return path_table();
    case Icon::columns: return path_columns();
    case Icon::globe: return path_globe();
    case Icon::mountain: return path_mountain();
    case Icon::leaf: return path_leaf();
    case Icon::user: return path_user();
    case Icon::droplet: return path_droplet();
    case Icon::clock: return path_clock();
    case Icon::power: return path_power();
    case Icon::mail: return path_mail();
    case Icon::keyboard: return path_keyboard();
    case Icon::palette: return path_palette();
    case Icon::lock: return path_lock();
    case Icon::key: return path_key();
    case Icon::monitor: return path_monitor();
    case Icon::sparkle: return path_sparkle();
    case Icon::mic: return path_mic();
    case Icon::mouse: return path_mouse();
    case Icon::cloud: return path_cloud();
    case Icon::moon: return path_moon();
    case Icon::refresh: return path_refresh();
    case Icon::puzzle: return path_puzzle();
    // The cases from here to mirror_v use the functions in drawings_tools.cpp.
    case Icon::copy: return path_copy();
    case Icon::move: return path_move();
    case Icon::eyedropper: return path_eyedropper();
    case Icon::marquee: return path_marquee();
    case Icon::bucket: return path_bucket();
    case Icon::brush: return path_brush();
    case Icon::eraser: return path_eraser();
    case Icon::gradient: return path_gradient();
    case Icon::wand: return path_wand();
    case Icon::lasso: return path_lasso();
    case Icon::polygon: return path_polygon();
    case Icon::type: return path_type();
    case Icon::stamp: return path_stamp();
    case Icon::bandage: return path_bandage();
    case Icon::pen: return path_pen();
    case Icon::layers: return path_layers();
    // Contains the whole marquee drawing with a tick added, so the two icons change together.
    case Icon::select_all: return path_select_all();
    case Icon::expand: return path_expand();
    case Icon::contract: return path_contract();
    case Icon::scissors: return path_scissors();
    case Icon::paste: return path_paste();
    case Icon::duplicate: return path_duplicate();
    case Icon::crop: return path_crop();
    case Icon::trim: return path_trim();
    case Icon::mask: return path_mask();
    case Icon::invert: return path_invert();
    // The axis names the direction of the flip, not the line drawn: horizontal shows triangles
    // left and right of an upright dashed line, vertical shows them above and below a level one.
    case Icon::mirror: return path_mirror(Axis::horizontal);
    case Icon::mirror_v: return path_mirror(Axis::vertical);
    // From here to eye the functions are those in drawings_shapes.cpp.
    case Icon::square: return path_square();
    // This outline is an ellipse, 17 units wide and 13 high; the record icon is the one that calls
    // path_circle.
    case Icon::circle: return path_circulo();
    case Icon::rounded_square: return path_rounded_square();
    case Icon::star: return path_star();
    case Icon::hexagon: return path_hexagon();
    case Icon::line: return path_line();
    case Icon::flatten: return path_flatten();
    case Icon::rotate_cw: return path_rotate(Turn::clockwise);
    // The same drawing as rotate_cw, mirrored from left to right, so an edit to the clockwise
    // arrow changes both icons.
    case Icon::rotate_ccw: return path_rotate(Turn::anticlockwise);
    case Icon::shadow: return path_shadow();
    case Icon::brightness: return path_brightness();
    case Icon::contrast: return path_contrast();
    case Icon::color_wheel: return path_color_wheel();
    case Icon::blur: return path_blur();
    case Icon::levels: return path_levels();
    case Icon::curve: return path_curve();
    case Icon::segment: return path_segment();
    case Icon::heart: return path_heart();
    case Icon::upscale: return path_upscale();
    // Not the same drawing as skip_back, which uses path_skip; this one has three list lines
    // beside the triangle and bar.
    case Icon::list_prev: return path_list_skip(Direction::backward);
    case Icon::list_next: return path_list_skip(Direction::forward);
    case Icon::eye: return path_eye();
  }
  // Reached when the value matches no case, such as an integer cast to Icon that is out of range.
  // The empty path has nothing to stroke, which agrees with the empty view from name.
  return {};
}

}  // namespace quorvel_icons

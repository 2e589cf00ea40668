#pragma once
// The drawings of the icon set: one function per icon, `path_` and the icon's name, except the
// pairs and the four chevrons that share a drawing through an argument. Each returns a new path
// in grid units on the 24 × 24 grid; none keeps state or fails.

#include <cstdint>

#include "vector/geometry.hpp"

namespace quorvel_icons {

// A regular polygon of `segments` sides standing in for a circle: segments + 1 points starting
// at the rightmost one and turning clockwise on screen, the last on the first, without a close.
[[nodiscard]] vector::BezPath path_circle(double cx, double cy, double radius, std::uint64_t segments);

// A chevron pointing up, turned clockwise about the centre by `degrees` (90 points right).
[[nodiscard]] vector::BezPath path_chevron(double degrees);

enum class Direction : std::uint8_t { forward, backward };
enum class Sound : std::uint8_t { on, muted };
enum class Axis : std::uint8_t { horizontal, vertical };
enum class Turn : std::uint8_t { clockwise, anticlockwise };

[[nodiscard]] vector::BezPath path_skip(Direction d);
[[nodiscard]] vector::BezPath path_seek(Direction d);
[[nodiscard]] vector::BezPath path_list_skip(Direction d);
[[nodiscard]] vector::BezPath path_volume(Sound s);
// The horizontal mirror has a vertical axis; the vertical one is it with x and y exchanged.
[[nodiscard]] vector::BezPath path_mirror(Axis a);
[[nodiscard]] vector::BezPath path_rotate(Turn t);
// The ellipse of the icon "circle".
[[nodiscard]] vector::BezPath path_circulo();

[[nodiscard]] vector::BezPath path_file();
[[nodiscard]] vector::BezPath path_folder();
[[nodiscard]] vector::BezPath path_folder_open();
[[nodiscard]] vector::BezPath path_save();
[[nodiscard]] vector::BezPath path_open();
[[nodiscard]] vector::BezPath path_plus();
[[nodiscard]] vector::BezPath path_minus();
[[nodiscard]] vector::BezPath path_x();
[[nodiscard]] vector::BezPath path_check();
[[nodiscard]] vector::BezPath path_edit();
[[nodiscard]] vector::BezPath path_trash();
[[nodiscard]] vector::BezPath path_home();
[[nodiscard]] vector::BezPath path_search();
[[nodiscard]] vector::BezPath path_info();
[[nodiscard]] vector::BezPath path_warning();
[[nodiscard]] vector::BezPath path_error();
[[nodiscard]] vector::BezPath path_bell();
[[nodiscard]] vector::BezPath path_settings();
[[nodiscard]] vector::BezPath path_more();
[[nodiscard]] vector::BezPath path_play();
[[nodiscard]] vector::BezPath path_pause();
[[nodiscard]] vector::BezPath path_stop();
[[nodiscard]] vector::BezPath path_repeat();
[[nodiscard]] vector::BezPath path_shuffle();
[[nodiscard]] vector::BezPath path_equalizer();
[[nodiscard]] vector::BezPath path_camera();
[[nodiscard]] vector::BezPath path_gauge();
[[nodiscard]] vector::BezPath path_image();
[[nodiscard]] vector::BezPath path_music();
[[nodiscard]] vector::BezPath path_film();
[[nodiscard]] vector::BezPath path_archive();
[[nodiscard]] vector::BezPath path_code();
[[nodiscard]] vector::BezPath path_file_text();
[[nodiscard]] vector::BezPath path_link();
[[nodiscard]] vector::BezPath path_font();
[[nodiscard]] vector::BezPath path_grid();
[[nodiscard]] vector::BezPath path_rows();
[[nodiscard]] vector::BezPath path_table();
[[nodiscard]] vector::BezPath path_columns();
[[nodiscard]] vector::BezPath path_globe();
[[nodiscard]] vector::BezPath path_mountain();
[[nodiscard]] vector::BezPath path_leaf();
[[nodiscard]] vector::BezPath path_user();
[[nodiscard]] vector::BezPath path_droplet();
[[nodiscard]] vector::BezPath path_clock();
[[nodiscard]] vector::BezPath path_power();
[[nodiscard]] vector::BezPath path_mail();
[[nodiscard]] vector::BezPath path_keyboard();
[[nodiscard]] vector::BezPath path_palette();
[[nodiscard]] vector::BezPath path_lock();
[[nodiscard]] vector::BezPath path_key();
[[nodiscard]] vector::BezPath path_monitor();
[[nodiscard]] vector::BezPath path_sparkle();
[[nodiscard]] vector::BezPath path_mic();
[[nodiscard]] vector::BezPath path_mouse();
[[nodiscard]] vector::BezPath path_cloud();
[[nodiscard]] vector::BezPath path_moon();
[[nodiscard]] vector::BezPath path_refresh();
[[nodiscard]] vector::BezPath path_puzzle();
[[nodiscard]] vector::BezPath path_copy();
[[nodiscard]] vector::BezPath path_move();
[[nodiscard]] vector::BezPath path_eyedropper();
[[nodiscard]] vector::BezPath path_marquee();
[[nodiscard]] vector::BezPath path_bucket();
[[nodiscard]] vector::BezPath path_brush();
[[nodiscard]] vector::BezPath path_eraser();
[[nodiscard]] vector::BezPath path_gradient();
[[nodiscard]] vector::BezPath path_wand();
[[nodiscard]] vector::BezPath path_lasso();
[[nodiscard]] vector::BezPath path_polygon();
[[nodiscard]] vector::BezPath path_type();
[[nodiscard]] vector::BezPath path_stamp();
[[nodiscard]] vector::BezPath path_bandage();
[[nodiscard]] vector::BezPath path_pen();
[[nodiscard]] vector::BezPath path_layers();
[[nodiscard]] vector::BezPath path_select_all();
[[nodiscard]] vector::BezPath path_expand();
[[nodiscard]] vector::BezPath path_contract();
[[nodiscard]] vector::BezPath path_scissors();
[[nodiscard]] vector::BezPath path_paste();
[[nodiscard]] vector::BezPath path_duplicate();
[[nodiscard]] vector::BezPath path_crop();
[[nodiscard]] vector::BezPath path_trim();
[[nodiscard]] vector::BezPath path_mask();
[[nodiscard]] vector::BezPath path_invert();
[[nodiscard]] vector::BezPath path_square();
[[nodiscard]] vector::BezPath path_rounded_square();
[[nodiscard]] vector::BezPath path_star();
[[nodiscard]] vector::BezPath path_hexagon();
[[nodiscard]] vector::BezPath path_line();
[[nodiscard]] vector::BezPath path_flatten();
[[nodiscard]] vector::BezPath path_shadow();
[[nodiscard]] vector::BezPath path_brightness();
[[nodiscard]] vector::BezPath path_contrast();
[[nodiscard]] vector::BezPath path_color_wheel();
[[nodiscard]] vector::BezPath path_blur();
[[nodiscard]] vector::BezPath path_levels();
[[nodiscard]] vector::BezPath path_curve();
[[nodiscard]] vector::BezPath path_segment();
[[nodiscard]] vector::BezPath path_heart();
[[nodiscard]] vector::BezPath path_upscale();
[[nodiscard]] vector::BezPath path_eye();

}  // namespace quorvel_icons

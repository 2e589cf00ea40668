// Drawings of the media icons: transport controls, sound, pictures and film.

#include "pen.hpp"
#include "quorvel_icons/drawings.hpp"

namespace quorvel_icons {

vector::BezPath path_play() { return Pen {}.m(7, 5).l(19, 12).l(7, 19).z().done(); }

vector::BezPath path_pause() { return Pen {}.seg(8, 5, 8, 19).seg(16, 5, 16, 19).done(); }

vector::BezPath path_stop() { return Pen {}.rect(6, 6, 18, 18).done(); }

// The two directions mirror each other about x = 12, so every x becomes 24 - x: the forward tip at
// 16 is the backward tip at 8. Change both lines together.
vector::BezPath path_skip(Direction d) {
  if (d == Direction::backward) return Pen {}.seg(7, 6, 7, 18).m(17, 6).l(17, 18).l(8, 12).z().done();
  return Pen {}.m(7, 6).l(7, 18).l(16, 12).z().seg(17, 6, 17, 18).done();
}

vector::BezPath path_seek(Direction d) {
  if (d == Direction::backward) return Pen {}.m(11, 6).l(11, 18).l(4, 12).z().m(20, 6).l(20, 18).l(13, 12).z().done();
  return Pen {}.m(4, 6).l(4, 18).l(11, 12).z().m(13, 6).l(13, 18).l(20, 12).z().done();
}

// The speaker is common to both states; only what stands to its right differs, a cross when muted
// and two waves otherwise.
vector::BezPath path_volume(Sound s) {
  Pen pen;
  pen.m(3, 9).l(8, 9).l(12, 5).l(12, 19).l(8, 15).l(3, 15).z();
  if (s == Sound::muted) return pen.seg(15, 9, 21, 15).seg(21, 9, 15, 15).done();
  return pen.m(15, 9).q(17.5, 12, 15, 15).m(17.5, 7).q(21.5, 12, 17.5, 17).done();
}

// The lower arrow is the upper one turned half round about the centre: its tip (19, 8) becomes (5,
// 16).
vector::BezPath path_repeat() {
  return Pen {}
      .seg(4, 8, 19, 8)
      .m(16, 5).l(19, 8).l(16, 11)
      .seg(20, 16, 5, 16)
      .m(8, 13).l(5, 16).l(8, 19)
      .done();
}

// The second strand mirrors the first about y = 12, so heights 7 and 17 swap places.
vector::BezPath path_shuffle() {
  return Pen {}
      .m(4, 7).l(8, 7).l(16, 17).l(20, 17)
      .m(17, 14).l(20, 17).l(17, 20)
      .m(4, 17).l(8, 17).l(16, 7).l(20, 7)
      .m(17, 4).l(20, 7).l(17, 10)
      .done();
}

// The short bars are the knobs, each reaching 2 to either side of its track.
vector::BezPath path_equalizer() {
  return Pen {}
      .seg(6, 4, 6, 20).seg(12, 4, 12, 20).seg(18, 4, 18, 20)
      .seg(4, 14, 8, 14).seg(10, 8, 14, 8).seg(16, 16, 20, 16)
      .done();
}

vector::BezPath path_camera() {
  return Pen {}
      .m(3, 8).l(8, 8).l(9.5, 5).l(14.5, 5).l(16, 8).l(21, 8).l(21, 19).l(3, 19).z()
      .circle(12, 13, 3.5, 16)
      .done();
}

// The needle is about 4.9 long, so it stops short of the rim at 6.
vector::BezPath path_gauge() { return Pen {}.circle(12, 13, 6, 20).seg(12, 13, 15.5, 9.5).done(); }

vector::BezPath path_image() {
  return Pen {}
      .rect(3, 4, 21, 20)
      .circle(8.5, 9.5, 1.6, 12)
      .m(3, 17).l(9, 12).l(13, 15.5).l(16, 13).l(21, 17)
      .done();
}

// Each stem stands at its note head's right edge: 7 + 2 = 9 and 17 + 2 = 19.
vector::BezPath path_music() {
  return Pen {}.circle(7, 18, 2, 14).circle(17, 16, 2, 14).m(9, 18).l(9, 6).l(19, 4).l(19, 16).done();
}

vector::BezPath path_film() {
  Pen pen;
  pen.rect(4, 3, 20, 21).seg(7.5, 3, 7.5, 21).seg(16.5, 3, 16.5, 21);
  // Three rungs on each side strip split it into four holes.
  for (const double y : { 7.0, 12.0, 17.0 }) pen.seg(4, y, 7.5, y).seg(16.5, y, 20, y);
  return pen.done();
}

}  // namespace quorvel_icons

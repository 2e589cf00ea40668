/*
 * Runs the gpu layer end to end on a live Vulkan driver and checks what comes back: pixels, buffer
 * bytes, object counts, error texts and loss reports. The rendering tests share one path:
 * make_context() supplies an instance, adapter, device and queue, work is recorded in an encoder
 * or written through the queue, the queue submits it, and gpu::read_texture or gpu::read_buffer
 * fetches the result for comparison. Tests that use a context build their own, so a lost device or
 * an installed callback does not carry over to the next one. They check c.device.valid() before
 * going on, because make_context() can only record a failure and not stop its caller. The
 * remaining tests cover adapter selection, raw window handles and debug names, and need no device.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "gpu/gpu.hpp"
#include "gpu/live.hpp"

namespace {

// Members are destroyed in reverse order of declaration, so the queue handle goes first, then the
// device, the adapter and the instance. Keep parents above their children when adding a member.
struct Context {
  gpu::Instance instance;
  gpu::Adapter adapter;
  gpu::Device device;
  gpu::Queue queue;
};

// Uses EXPECT and not ASSERT because a fatal gtest assertion may only appear in a function
// returning void. On failure the context comes back partly filled, with a default device, which is
// why callers begin with ASSERT_TRUE(c.device.valid()).
Context make_context() {
  Context c;
  c.instance = gpu::Instance::create({ .backends = gpu::Backends::vulkan() });
  auto adapter = c.instance.request_adapter({});
  EXPECT_TRUE(adapter.has_value()) << "no Vulkan adapter (is VK_ICD_FILENAMES set?)";
  if (!adapter) {
    return c;
  }
  c.adapter = *adapter;
  auto pair = c.adapter.request_device({ .label = "test-device" });
  EXPECT_TRUE(pair.has_value());
  if (pair) {
    c.device = pair->first;
    c.queue = pair->second;
  }
  return c;
}

// One usage set for all roles a test texture plays: written by the queue, sampled by the blitter,
// rendered to, and copied out for reading.
constexpr std::uint32_t kAll = gpu::texture_usage::COPY_SRC | gpu::texture_usage::COPY_DST |
                               gpu::texture_usage::TEXTURE_BINDING | gpu::texture_usage::RENDER_ATTACHMENT;

gpu::Texture make_texture(const Context& c, gpu::TextureFormat format, std::uint32_t w, std::uint32_t h,
                          std::uint32_t usage = kAll) {
  return c.device.create_texture({ .label = "t", .size = { w, h }, .format = format, .usage = usage });
}

TEST(GpuDevice, ClearedTextureReadsBackPerFormat) {
  Context c = make_context();
  ASSERT_TRUE(c.device.valid());
  struct Case {
    gpu::TextureFormat format;
    std::vector<std::uint8_t> pixel;
  };
  // Red 1, green 0.5, blue 0, alpha 1: 0.5 lands on 127 or 128 depending on rounding.
  const Case cases[] = {
    { gpu::TextureFormat::Rgba8Unorm, { 255, 128, 0, 255 } },
    { gpu::TextureFormat::Bgra8Unorm, { 0, 128, 255, 255 } },
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(gpu::debug_name(k.format)));
    gpu::Texture texture = make_texture(c, k.format, 5, 3);
    ASSERT_TRUE(texture.valid());
    gpu::CommandEncoder encoder = c.device.create_command_encoder("clear");
    {
      // The inner braces end the pass's lifetime before encoder.finish() is called; the pass
      // records into the encoder and must be over by then.
      gpu::RenderPass pass = encoder.begin_render_pass(
          "clear", { .view = texture.create_view(), .load = gpu::LoadOp::Clear, .clear = { 1.0, 0.5, 0.0, 1.0 } });
    }
    c.queue.submit({ encoder.finish() });
    auto pixels = gpu::read_texture(c.device, c.queue, texture);
    ASSERT_TRUE(pixels.has_value());
    // 5 x 3 pixels of 4 bytes make 60 bytes, so the readback has to be tightly packed, with no row
    // padding left in. The odd width of 5 gives 20-byte rows, which would expose leftover
    // alignment. Being fatal, the check also protects the indexing below.
    ASSERT_EQ(pixels->size(), 5U * 3U * 4U);
    for (std::size_t i = 0; i < pixels->size(); i += 4) {
      for (std::size_t ch = 0; ch < 4; ++ch) {
        // A tolerance of 1 accepts 127 where the table says 128.
        EXPECT_NEAR((*pixels)[i + ch], k.pixel[ch], 1) << "pixel " << i / 4 << " channel " << ch;
      }
    }
  }
}

// Nothing clears or writes the texture before it is read, so the zeros must come from the device's
// own handling of new textures. PartialTextureWriteTouchesOnlyItsRectangle relies on the same rule
// for the pixels outside its rectangle.
TEST(GpuDevice, NewTexturesStartTransparentBlack) {
  Context c = make_context();
  ASSERT_TRUE(c.device.valid());
  gpu::Texture texture = make_texture(c, gpu::TextureFormat::Rgba8Unorm, 4, 4);
  auto pixels = gpu::read_texture(c.device, c.queue, texture);
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ(*pixels, std::vector<std::uint8_t>(4 * 4 * 4, 0));
}

TEST(GpuDevice, BlitterCopiesBetweenFormatsKeepingOrientation) {
  Context c = make_context();
  ASSERT_TRUE(c.device.valid());
  // A 3 x 2 source with a distinct colour per pixel, written through the queue.
  const std::vector<std::uint8_t> source_pixels = {
    255, 0,   0,   255, 0,  255, 0,  255, 0,  0,  255, 255,  // top row: red, green, blue
    10,  20,  30,  40,  50, 60,  70, 80,  90, 100, 110, 120,  // bottom row
  };
  gpu::Texture source = make_texture(c, gpu::TextureFormat::Rgba8Unorm, 3, 2);
  // 12 is the row pitch in bytes: 3 pixels of 4 bytes, with no padding.
  c.queue.write_texture(source, { 0, 0, 3, 2 }, source_pixels, 12);
  gpu::Texture target = make_texture(c, gpu::TextureFormat::Bgra8Unorm, 3, 2);
  gpu::TextureBlitter blitter = gpu::TextureBlitter::create(c.device, gpu::TextureFormat::Bgra8Unorm);
  ASSERT_TRUE(blitter.valid());
  gpu::CommandEncoder encoder = c.device.create_command_encoder("blit");
  blitter.copy(c.device, encoder, source.create_view(), target.create_view());
  c.queue.submit({ encoder.finish() });
  auto pixels = gpu::read_texture(c.device, c.queue, target);
  ASSERT_TRUE(pixels.has_value());
  std::vector<std::uint8_t> expected;
  for (std::size_t i = 0; i < source_pixels.size(); i += 4) {
    // The blit keeps colours, not bytes, so an RGBA source reads back as BGRA with bytes 0 and 2
    // exchanged: 10, 20, 30, 40 becomes 30, 20, 10, 40. Pixel order stays the same, so a flipped
    // or mirrored copy fails. The alpha of 40 also shows that the colour is neither blended nor
    // multiplied by alpha.
    expected.insert(expected.end(),
                    { source_pixels[i + 2], source_pixels[i + 1], source_pixels[i], source_pixels[i + 3] });
  }
  EXPECT_EQ(*pixels, expected);
}

TEST(GpuDevice, PartialTextureWriteTouchesOnlyItsRectangle) {
  Context c = make_context();
  ASSERT_TRUE(c.device.valid());
  gpu::Texture texture = make_texture(c, gpu::TextureFormat::Rgba8Unorm, 4, 3);
  // Rows 8 bytes apart with 2 padding bytes... rows of a 2-pixel rectangle need 8; give 12.
  std::vector<std::uint8_t> data(12 * 2, 0xEE);
  for (int y = 0; y < 2; ++y) {
    for (int i = 0; i < 8; ++i) {
      // Row 0 holds 1 to 8 and row 1 holds 9 to 16, starting at byte 12. The 4 bytes after each
      // row stay 0xEE, so a copy that ignored the pitch would take 0xEE from byte 8 as the start
      // of its second row.
      data[y * 12 + i] = static_cast<std::uint8_t>(1 + y * 8 + i);
    }
  }
  c.queue.write_texture(texture, { 1, 1, 2, 2 }, data, 12);
  // Submits no command buffers, so the write has to take effect without any recorded work beside
  // it.
  c.queue.submit({});
  auto pixels = gpu::read_texture(c.device, c.queue, texture);
  ASSERT_TRUE(pixels.has_value());
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
      const std::uint8_t first = (*pixels)[(y * 4 + x) * 4];
      if (inside) {
        // Only the first byte of each pixel is compared. Pixel (2, 2) is the rectangle's second
        // column and second row: 1 + 8 + 4 = 13, the byte stored at data[12 + 4].
        EXPECT_EQ(first, 1 + (y - 1) * 8 + (x - 1) * 4) << x << "," << y;
      } else {
        EXPECT_EQ(first, 0) << x << "," << y;
      }
    }
  }
}

// Queue writes are ordered against submissions, not against recording. Both copies read the same
// buffer and both are recorded before the second write, yet each must see the value current when
// its own encoder is submitted: ones in "before", twos in "after".
TEST(GpuQueue, WriteIsSeenByTheNextSubmissionOnly) {
  Context c = make_context();
  ASSERT_TRUE(c.device.valid());
  auto buffer = [&](const char* label) {
    return c.device.create_buffer({ .label = label,
                                    .size = 4,
                                    .usage = gpu::buffer_usage::COPY_SRC | gpu::buffer_usage::COPY_DST });
  };
  gpu::Buffer value = buffer("value");
  gpu::Buffer before = buffer("before");
  gpu::Buffer after = buffer("after");
  const std::uint8_t one[4] = { 1, 1, 1, 1 };
  const std::uint8_t two[4] = { 2, 2, 2, 2 };

  c.queue.write_buffer(value, 0, one);
  gpu::CommandEncoder first = c.device.create_command_encoder("first");
  first.copy_buffer_to_buffer(value, 0, before, 0, 4);
  // Recorded now, submitted after the second write.
  gpu::CommandEncoder second = c.device.create_command_encoder("second");
  second.copy_buffer_to_buffer(value, 0, after, 0, 4);
  c.queue.submit({ first.finish() });
  // Has to stay between the two submissions. Moved above the first one, it would leave twos in
  // both destination buffers.
  c.queue.write_buffer(value, 0, two);
  c.queue.submit({ second.finish() });

  auto seen_before = gpu::read_buffer(c.device, c.queue, before);
  auto seen_after = gpu::read_buffer(c.device, c.queue, after);
  ASSERT_TRUE(seen_before && seen_after);
  EXPECT_EQ(*seen_before, std::vector<std::uint8_t>(one, one + 4));
  EXPECT_EQ(*seen_after, std::vector<std::uint8_t>(two, two + 4));
}

// The scope closes straight after submit with no wait, so the submission itself must keep alive
// what the GPU still uses. Only the target outlives the block, and its first and last bytes show
// whether the copy covered both ends of the 64 x 64 image.
TEST(GpuQueue, ObjectsDroppedWhileInFlightStayValidUntilDone) {
  Context c = make_context();
  ASSERT_TRUE(c.device.valid());
  gpu::Texture target = make_texture(c, gpu::TextureFormat::Rgba8Unorm, 64, 64);
  {
    gpu::Texture source = make_texture(c, gpu::TextureFormat::Rgba8Unorm, 64, 64);
    std::vector<std::uint8_t> fill(64 * 64 * 4, 200);
    c.queue.write_texture(source, { 0, 0, 64, 64 }, fill, 64 * 4);
    gpu::TextureBlitter blitter = gpu::TextureBlitter::create(c.device, gpu::TextureFormat::Rgba8Unorm);
    gpu::CommandEncoder encoder = c.device.create_command_encoder("blit");
    blitter.copy(c.device, encoder, source.create_view(), target.create_view());
    c.queue.submit({ encoder.finish() });
  }  // source, its view, the blitter and the bind group are released by the caller here
  auto pixels = gpu::read_texture(c.device, c.queue, target);
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ((*pixels)[0], 200);
  EXPECT_EQ(pixels->back(), 200);
}

// Every object a whole context makes is counted while it lives and gone once the context is:
// the counts return to where they were, and no device or instance went before its children.
TEST(GpuLiveObjects, CountedWhileAliveAndBackToTheStartAfterTheContextGoes) {
  using gpu::ObjectKind;
  // Later checks are relative to this snapshot, so objects already alive in the process do not
  // disturb them.
  const gpu::LiveObjects before = gpu::live_objects();
  {
    Context c = make_context();
    ASSERT_TRUE(c.device.valid());
    gpu::LiveObjects with_device = gpu::live_objects();
    EXPECT_EQ(with_device[ObjectKind::Instance], before[ObjectKind::Instance] + 1);
    EXPECT_EQ(with_device[ObjectKind::Device], before[ObjectKind::Device] + 1);
    EXPECT_EQ(with_device[ObjectKind::CommandPool], before[ObjectKind::CommandPool] + 1);
    {
      gpu::Texture texture = make_texture(c, gpu::TextureFormat::Rgba8Unorm, 4, 4);
      gpu::TextureView view = texture.create_view();
      gpu::Buffer buffer = c.device.create_buffer({ .label = "b", .size = 64, .usage = gpu::buffer_usage::COPY_DST });
      gpu::Sampler sampler = c.device.create_sampler({});
      gpu::LiveObjects with_children = gpu::live_objects();
      EXPECT_EQ(with_children[ObjectKind::Image], with_device[ObjectKind::Image] + 1);
      EXPECT_EQ(with_children[ObjectKind::ImageView], with_device[ObjectKind::ImageView] + 1);
      EXPECT_EQ(with_children[ObjectKind::Buffer], with_device[ObjectKind::Buffer] + 1);
      // Two allocations: one behind the texture and one behind the buffer. The sampler takes no
      // memory.
      EXPECT_EQ(with_children[ObjectKind::Memory], with_device[ObjectKind::Memory] + 2);
      EXPECT_EQ(with_children[ObjectKind::Sampler], with_device[ObjectKind::Sampler] + 1);
      // A pass on the view, submitted: its framebuffer, command buffer and fence live until it
      // has retired.
      gpu::CommandEncoder encoder = c.device.create_command_encoder("clear");
      { gpu::RenderPass pass = encoder.begin_render_pass("clear", { .view = view, .load = gpu::LoadOp::Clear }); }
      c.queue.submit({ encoder.finish() });
      // Without this wait the submission could still be in flight when the block ends, and its
      // framebuffer, command buffer and fence would still be counted below.
      EXPECT_TRUE(c.queue.wait_idle());
    }
    // A dropped handle releases its object at once; retired work holds nothing.
    gpu::LiveObjects after_children = gpu::live_objects();
    // The last three kinds were created by the submission and not by a handle held here, so they
    // test retirement; the others test release through dropped handles.
    for (ObjectKind kind : { ObjectKind::Image, ObjectKind::ImageView, ObjectKind::Buffer, ObjectKind::Memory,
                             ObjectKind::Sampler, ObjectKind::Framebuffer, ObjectKind::CommandBuffer,
                             ObjectKind::Fence }) {
      EXPECT_EQ(after_children[kind], with_device[kind]) << gpu::debug_name(kind);
    }
  }
  const gpu::LiveObjects after = gpu::live_objects();
  EXPECT_EQ(after, before) << "before: " << gpu::describe(before) << "; after: " << gpu::describe(after);
  EXPECT_EQ(after.parents_destroyed_early, 0U);
}

TEST(GpuErrors, ScopesCaptureAndTheRestIsUncaptured) {
  Context c = make_context();
  ASSERT_TRUE(c.device.valid());
  std::vector<std::string> uncaptured;
  c.device.set_uncaptured_error_callback([&](const gpu::Error& e) { uncaptured.push_back(gpu::display(e)); });

  struct Case {
    const char* name;
    gpu::TextureDescriptor descriptor;
  };
  // Taken from the device so that max + 1 is one past the limit on whatever adapter runs the test.
  const std::uint32_t max = c.device.limits().max_texture_dimension_2d;
  const Case invalid[] = {
    { "zero size", { .label = "z", .size = { 0, 4 }, .usage = kAll } },
    { "too large", { .label = "big", .size = { max + 1, 4 }, .usage = kAll } },
    { "no usage", { .label = "u", .size = { 4, 4 }, .usage = 0 } },
    { "bgra storage",
      { .label = "s", .size = { 4, 4 }, .format = gpu::TextureFormat::Bgra8Unorm,
        .usage = gpu::texture_usage::STORAGE_BINDING } },
  };
  for (const Case& k : invalid) {
    SCOPED_TRACE(k.name);
    // Each push is matched by a pop in the same round, so a scope holds the error of one case
    // only. Creation still returns a texture object, but an invalid one.
    c.device.push_error_scope(gpu::ErrorFilter::Validation);
    gpu::Texture texture = c.device.create_texture(k.descriptor);
    auto error = c.device.pop_error_scope();
    EXPECT_FALSE(texture.valid());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, gpu::ErrorKind::Validation);
  }
  EXPECT_TRUE(uncaptured.empty());

  // An out-of-memory scope does not capture validation errors: they go on outwards.
  c.device.push_error_scope(gpu::ErrorFilter::Validation);
  // Scopes nest, and this one is innermost. The validation error passes it by and lands in the
  // Validation scope pushed before it.
  c.device.push_error_scope(gpu::ErrorFilter::OutOfMemory);
  (void)c.device.create_texture({ .label = "z", .size = { 0, 0 }, .usage = kAll });
  // Pops run from the innermost scope outwards: first OutOfMemory, which is empty, then
  // Validation, which holds the error.
  EXPECT_FALSE(c.device.pop_error_scope().has_value());
  EXPECT_TRUE(c.device.pop_error_scope().has_value());

  (void)c.device.create_texture({ .label = "nowhere", .size = { 0, 0 }, .usage = kAll });
  // Exactly one, because the earlier errors were all captured by scopes. The check is fatal as the
  // next line indexes element 0.
  ASSERT_EQ(uncaptured.size(), 1U);
  EXPECT_NE(uncaptured[0].find("Validation Error: texture 'nowhere'"), std::string::npos) << uncaptured[0];

  // A valid texture inside a scope leaves it empty.
  c.device.push_error_scope(gpu::ErrorFilter::Validation);
  EXPECT_TRUE(make_texture(c, gpu::TextureFormat::Rgba8Unorm, 8, 8).valid());
  EXPECT_FALSE(c.device.pop_error_scope().has_value());
}

// Misuse while recording does not throw or stop the recording; it is reported through the
// callback, and the submission is then refused with an error of its own. The scissor starts at 4
// and is 8 wide, reaching 12 in an 8-pixel target.
TEST(GpuErrors, InvalidEncoderUseIsRefusedAtSubmit) {
  Context c = make_context();
  ASSERT_TRUE(c.device.valid());
  std::vector<std::string> errors;
  c.device.set_uncaptured_error_callback([&](const gpu::Error& e) { errors.push_back(e.message); });
  gpu::Texture texture = make_texture(c, gpu::TextureFormat::Rgba8Unorm, 8, 8);
  gpu::CommandEncoder encoder = c.device.create_command_encoder("bad");
  {
    gpu::RenderPass pass = encoder.begin_render_pass("p", { .view = texture.create_view() });
    pass.set_scissor_rect({ 4, 4, 8, 8 });  // reaches outside the 8 x 8 target
    pass.draw(3);                           // no pipeline
  }
  c.queue.submit({ encoder.finish() });
  // At least two, since the draw without a pipeline may add its own error between the scissor's
  // and the submission's. For that reason the submit error is looked up at the back and not at
  // index 1.
  ASSERT_GE(errors.size(), 2U);
  EXPECT_NE(errors[0].find("set_scissor_rect"), std::string::npos);
  EXPECT_NE(errors.back().find("submit"), std::string::npos);
  // A refused submission leaves the device usable: waiting still succeeds, unlike after a device
  // loss.
  EXPECT_TRUE(c.queue.wait_idle());
}

// The first loss wins: the second call neither runs the callback again nor replaces the message.
TEST(GpuDeviceLost, ReportedOncePerDevice) {
  Context c = make_context();
  ASSERT_TRUE(c.device.valid());
  int reports = 0;
  std::string message;
  c.device.set_device_lost_callback([&](gpu::DeviceLostReason, const std::string& m) {
    ++reports;
    message = m;
  });
  EXPECT_FALSE(c.device.is_lost());
  c.device.lose_for_testing("simulated");
  c.device.lose_for_testing("again");
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(message, "simulated");
  EXPECT_TRUE(c.device.is_lost());
  // Work after the loss is dropped without reaching the driver, and waiting reports the loss.
  gpu::CommandEncoder encoder = c.device.create_command_encoder("after");
  c.queue.submit({ encoder.finish() });
  EXPECT_FALSE(c.queue.wait_idle());
}

TEST(GpuAdapters, NoneWithoutTheVulkanBackend) {
  for (gpu::Backends set : { gpu::Backends::gl(), gpu::Backends { gpu::Backends::METAL | gpu::Backends::DX12 },
                             gpu::Backends {} }) {
    gpu::Instance instance = gpu::Instance::create({ .backends = set });
    EXPECT_FALSE(instance.request_adapter({}).has_value()) << gpu::debug_name(set);
  }
  // The counterpart to the loop: all() includes Vulkan, so an adapter must turn up. This shows
  // that the empty results above come from the backend choice and not from a machine without a
  // driver.
  gpu::Instance all = gpu::Instance::create({ .backends = gpu::Backends::all() });
  EXPECT_TRUE(all.request_adapter({}).has_value());
}

TEST(GpuAdapters, NoneWhenTheOnlyDriverIsMissing) {
  // In a child, so the loader's view of the drivers in this process stays as it was.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Both variables name the driver list for the Vulkan loader, so both are overridden, and
    // before the instance is created. The final 1 replaces a value that is already set.
    setenv("VK_ICD_FILENAMES", "/nonexistent/missing_icd.json", 1);
    setenv("VK_DRIVER_FILES", "/nonexistent/missing_icd.json", 1);
    gpu::Instance instance = gpu::Instance::create({ .backends = gpu::Backends::vulkan() });
    // The child reports through its exit status, 0 meaning no adapter, because gtest failures
    // recorded here would not reach the parent. _exit skips exit handlers and stdio flushing, so
    // output buffered before the fork is not printed twice.
    _exit(instance.request_adapter({}).has_value() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code has meaning only after a normal exit; a child killed by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(GpuAdapters, CpuAdapterIsKeptAndDescribed) {
  Context c = make_context();
  ASSERT_TRUE(c.device.valid());
  const gpu::AdapterInfo info = c.adapter.info();
  EXPECT_EQ(info.backend, gpu::Backend::Vulkan);
  EXPECT_FALSE(info.name.empty());
  // 4096 is the smallest 2D image limit Vulkan lets a driver report.
  EXPECT_GE(c.adapter.limits().max_texture_dimension_2d, 4096U);
  // Asking for more than the adapter has fails with a readable text.
  gpu::Limits greedy;
  // One above the adapter's own limit, with the other limits at their defaults, so the refusal
  // should name this field.
  greedy.max_texture_dimension_2d = c.adapter.limits().max_texture_dimension_2d + 1;
  auto refused = c.adapter.request_device({ .label = "greedy", .required_limits = greedy });
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("max_texture_dimension_2d"), std::string::npos);
}

TEST(GpuRawHandles, CheckedForPresenceAndKind) {
  // Only its address matters, as a non-null pointer for the handles.
  int dummy = 0;
  using K = gpu::RawDisplayKind;
  // X11 windows are given by the integer, Wayland surfaces by the pointer. A Wayland handle with
  // 42 and a null pointer therefore counts as missing, and a Wayland handle with 0 and a pointer
  // is usable.
  struct Case {
    gpu::RawDisplayHandle display;
    gpu::RawWindowHandle window;
    const char* problem;  // empty: usable
  };
  const Case cases[] = {
    { { K::Xlib, &dummy }, { K::Xlib, 42, nullptr }, "" },
    { { K::Xcb, &dummy }, { K::Xcb, 42, nullptr }, "" },
    { { K::Wayland, &dummy }, { K::Wayland, 0, &dummy }, "" },
    { { K::Xlib, nullptr }, { K::Xlib, 42, nullptr }, "the display handle is missing" },
    { { K::Xlib, &dummy }, { K::Xlib, 0, nullptr }, "the window handle is missing" },
    { { K::Wayland, &dummy }, { K::Wayland, 42, nullptr }, "the window handle is missing" },
    { { K::Xlib, &dummy }, { K::Xcb, 42, nullptr }, "the display handle is Xlib but the window handle is Xcb" },
  };
  for (const Case& c : cases) {
    // A usable pair yields no value, which value_or turns into the empty text used in the table.
    EXPECT_EQ(gpu::check_raw_handles(c.display, c.window).value_or(""), c.problem);
  }
  // Nothing reaches the driver with bad handles, whatever the instance.
  gpu::Instance instance = gpu::Instance::create({ .backends = gpu::Backends::vulkan() });
  auto refused = instance.create_surface_from_raw({ K::Xlib, nullptr }, { K::Xlib, 42, nullptr });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "the display handle is missing");
}

TEST(GpuNames, DebugForms) {
  EXPECT_EQ(gpu::debug_name(gpu::Backends::vulkan()), "VULKAN");
  EXPECT_EQ(gpu::debug_name(gpu::Backends::primary()), "VULKAN | METAL | DX12 | BROWSER_WEBGPU");
  // 46 is 32 + 8 + 4 + 2: four bits for the four names listed in the check above.
  EXPECT_EQ(gpu::Backends::primary().bits, 46U);
  EXPECT_EQ(gpu::debug_name(gpu::Backends::all()), "NOOP | VULKAN | METAL | DX12 | GL | BROWSER_WEBGPU");
  EXPECT_EQ(gpu::debug_list({ gpu::TextureFormat::Bgra8Unorm, gpu::TextureFormat::Rgb10a2Unorm }),
            "[Bgra8Unorm, Rgb10a2Unorm]");
  EXPECT_EQ(gpu::debug_list({}), "[]");
}

}  // namespace

// Bind group layouts and groups, shader modules, render pipelines.
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "core.hpp"

namespace gpu {

namespace detail {

// The handle is null when creation did not get as far as the driver call, and then nothing was
// counted either. Testing it keeps each gone() paired with the made() in the create function.
BindGroupLayoutCore::~BindGroupLayoutCore() {
  if (layout != VK_NULL_HANDLE) {
    vkDestroyDescriptorSetLayout(device->device, layout, nullptr);
    gone(ObjectKind::DescriptorSetLayout, device->children);
  }
}

// The device is reached through the layout, which this object holds and which is still alive while
// the destructor body runs. Destroying the pool also frees the set allocated from it, so the set
// needs no call of its own.
BindGroupCore::~BindGroupCore() {
  if (pool != VK_NULL_HANDLE) {
    vkDestroyDescriptorPool(layout->device->device, pool, nullptr);
    gone(ObjectKind::DescriptorPool, layout->device->children);
  }
}

ShaderCore::~ShaderCore() {
  if (module != VK_NULL_HANDLE) {
    vkDestroyShaderModule(device->device, module, nullptr);
    gone(ObjectKind::ShaderModule, device->children);
  }
}

// The two handles are tested separately because the layout is created first: if the pipeline then
// fails, only the layout exists and only it is destroyed and uncounted.
PipelineCore::~PipelineCore() {
  if (pipeline != VK_NULL_HANDLE) {
    vkDestroyPipeline(device->device, pipeline, nullptr);
    gone(ObjectKind::Pipeline, device->children);
  }
  if (layout != VK_NULL_HANDLE) {
    vkDestroyPipelineLayout(device->device, layout, nullptr);
    gone(ObjectKind::PipelineLayout, device->children);
  }
}

}  // namespace detail

namespace {

// Used both for the layout's bindings and for the writes and pool sizes of a group, so the types
// Vulkan compares between them agree.
VkDescriptorType descriptor_type(BindingKind kind) {
  switch (kind) {
    case BindingKind::SampledTexture: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case BindingKind::Sampler: return VK_DESCRIPTOR_TYPE_SAMPLER;
    case BindingKind::UniformBuffer: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case BindingKind::StorageTexture: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
  }
  return VK_DESCRIPTOR_TYPE_SAMPLER;
}

// Translates the layer's stage bits one by one; bits other than VERTEX and FRAGMENT are ignored,
// and no known bit gives 0.
VkShaderStageFlags stages(std::uint32_t bits) {
  VkShaderStageFlags flags = 0;
  if ((bits & shader_stage::VERTEX) != 0) flags |= VK_SHADER_STAGE_VERTEX_BIT;
  if ((bits & shader_stage::FRAGMENT) != 0) flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
  return flags;
}

// The plain Src and Dst factors map to Vulkan's color factors. In the alpha equation Vulkan reads
// those as the alpha component, so one table serves both halves of a blend state.
VkBlendFactor factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::Src: return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::OneMinusDst: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
  }
  return VK_BLEND_FACTOR_ONE;
}

// Subtract is source minus destination and ReverseSubtract the other way round. For Min and Max
// Vulkan ignores the blend factors.
VkBlendOp operation(BlendOperation op) {
  switch (op) {
    case BlendOperation::Add: return VK_BLEND_OP_ADD;
    case BlendOperation::Subtract: return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::ReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::Min: return VK_BLEND_OP_MIN;
    case BlendOperation::Max: return VK_BLEND_OP_MAX;
  }
  return VK_BLEND_OP_ADD;
}

// Wording for the messages of create_bind_group, as in "binding 2 expects a sampler".
const char* kind_name(BindingKind kind) {
  switch (kind) {
    case BindingKind::SampledTexture: return "sampled texture";
    case BindingKind::Sampler: return "sampler";
    case BindingKind::UniformBuffer: return "uniform buffer";
    case BindingKind::StorageTexture: return "storage texture";
  }
  return "resource";
}

}  // namespace

// Checks every entry before any Vulkan object is made. A failure is reported to the device and
// gives back a layout without an impl, which create_bind_group and create_render_pipeline test
// for.
BindGroupLayout Device::create_bind_group_layout(const std::string& label,
                                                 const std::vector<BindGroupLayoutEntry>& entries) const {
  BindGroupLayout result;
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const BindGroupLayoutEntry& e : entries) {
    // The count includes the entry itself, so a unique binding counts 1. For bindings 0, 1, 1 the
    // first entry passes and the second counts 2 and is refused.
    const bool duplicate = std::count_if(entries.begin(), entries.end(),
                                         [&](const BindGroupLayoutEntry& o) { return o.binding == e.binding; }) > 1;
    // The limit bounds the binding number, not just the number of entries: with a limit of 8 the
    // highest binding accepted is 7.
    if (duplicate || e.binding >= impl->limits.max_bindings_per_bind_group) {
      impl->report(ErrorKind::Validation, fmt::format("bind group layout '{}': binding {} is repeated or too large",
                                                      label, e.binding));
      return result;
    }
    // The storage format is looked at only for storage textures; for other kinds its value has no
    // effect.
    if (e.kind == BindingKind::StorageTexture && e.storage_format != TextureFormat::Rgba8Unorm &&
        e.storage_format != TextureFormat::Rgba16Float) {
      impl->report(ErrorKind::Validation, fmt::format("bind group layout '{}': format {} cannot be a storage texture",
                                                      label, debug_name(e.storage_format)));
      return result;
    }
    // Each binding is a single descriptor, never an array, which is why a group writes exactly one
    // descriptor per entry.
    bindings.push_back({ .binding = e.binding,
                         .descriptorType = descriptor_type(e.kind),
                         .descriptorCount = 1,
                         .stageFlags = stages(e.visibility) });
  }
  VkDescriptorSetLayoutCreateInfo info { .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
                                         .bindingCount = static_cast<std::uint32_t>(bindings.size()),
                                         .pBindings = bindings.data() };
  auto core = std::make_shared<detail::BindGroupLayoutCore>();
  core->device = impl;
  // Kept because the Vulkan handle cannot be queried: create_bind_group checks its entries against
  // this list.
  core->entries = entries;
  if (!impl->check(vkCreateDescriptorSetLayout(impl->device, &info, nullptr, &core->layout),
                   "vkCreateDescriptorSetLayout")) {
    return result;
  }
  // Counted only after the driver call succeeded, to match the null test in the destructor.
  detail::made(ObjectKind::DescriptorSetLayout, impl->children);
  result.impl = std::move(core);
  return result;
}

// Works in two halves: first every entry is checked against the layout and turned into a
// descriptor write, then the pool and set are created and the writes applied. A bad entry
// therefore fails before any Vulkan object exists.
BindGroup Device::create_bind_group(const std::string& label, const BindGroupLayout& layout,
                                    const std::vector<BindGroupEntry>& entries) const {
  BindGroup result;
  // Reports the reason and returns a copy of the still empty group, so each check can end with a
  // single return.
  auto fail = [&](const std::string& why) {
    impl->report(ErrorKind::Validation, fmt::format("bind group '{}': {}", label, why));
    return result;
  };
  if (!layout.impl) {
    return fail("its layout is invalid");
  }
  const auto& wanted = layout.impl->entries;
  // Only the number is compared here. The entries may come in a different order from the layout,
  // since each is looked up by its binding number below.
  if (entries.size() != wanted.size()) {
    return fail(fmt::format("{} entries given, the layout has {}", entries.size(), wanted.size()));
  }
  auto core = std::make_shared<detail::BindGroupCore>();
  // The group holds its layout, which its destructor needs to reach the device.
  core->layout = layout.impl;

  // Both arrays get their full size now because the writes store pointers to their elements;
  // growing them in the loop could move the elements and leave those pointers dangling. Each index
  // uses one of the two arrays.
  std::vector<VkDescriptorImageInfo> images(entries.size());
  std::vector<VkDescriptorBufferInfo> buffers(entries.size());
  std::vector<VkWriteDescriptorSet> writes;
  std::vector<VkDescriptorPoolSize> sizes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const BindGroupEntry& entry = entries[i];
    auto slot = std::find_if(wanted.begin(), wanted.end(),
                             [&](const BindGroupLayoutEntry& w) { return w.binding == entry.binding; });
    if (slot == wanted.end()) {
      return fail(fmt::format("binding {} is not in the layout", entry.binding));
    }
    // The destination set stays null for now, as the set is allocated only after all entries have
    // passed.
    VkWriteDescriptorSet write { .sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                 .dstBinding = entry.binding,
                                 .descriptorCount = 1,
                                 .descriptorType = descriptor_type(slot->kind) };
    const std::string expected = fmt::format("binding {} expects a {}", entry.binding, kind_name(slot->kind));
    switch (slot->kind) {
      case BindingKind::SampledTexture:
      case BindingKind::StorageTexture: {
        // Yields null when the entry holds another kind of resource, so a sampler given for a
        // texture slot ends in the same message as an empty view.
        const auto* view = std::get_if<TextureView>(&entry.resource);
        if (view == nullptr || !view->impl) {
          return fail(expected);
        }
        // The usage is checked on the texture behind the view, and the required bit depends on how
        // the slot will access it.
        const std::uint32_t need = slot->kind == BindingKind::SampledTexture ? texture_usage::TEXTURE_BINDING
                                                                             : texture_usage::STORAGE_BINDING;
        if ((view->impl->texture->descriptor.usage & need) == 0) {
          return fail(fmt::format("binding {}: the texture lacks the usage for a {}", entry.binding,
                                  kind_name(slot->kind)));
        }
        // A storage slot names an exact format and the view must match it; sampled slots take any
        // format.
        if (slot->kind == BindingKind::StorageTexture && view->format() != slot->storage_format) {
          return fail(fmt::format("binding {}: storage format {} expected, the view is {}", entry.binding,
                                  debug_name(slot->storage_format), debug_name(view->format())));
        }
        // GENERAL permits both sampling and storage access, and it is the layout the queue's
        // texture copies name as well.
        images[i] = { .imageView = view->impl->view, .imageLayout = VK_IMAGE_LAYOUT_GENERAL };
        write.pImageInfo = &images[i];
        // The set refers to the view by raw handle, so the group keeps the view's core along with
        // it. The sampler and buffer cases do the same.
        core->resources.push_back(view->impl);
        break;
      }
      case BindingKind::Sampler: {
        const auto* sampler = std::get_if<Sampler>(&entry.resource);
        if (sampler == nullptr || !sampler->impl) {
          return fail(expected);
        }
        // The image view and layout stay zero, since Vulkan reads only the sampler for this
        // descriptor type.
        images[i] = { .sampler = sampler->impl->sampler };
        write.pImageInfo = &images[i];
        core->resources.push_back(sampler->impl);
        break;
      }
      case BindingKind::UniformBuffer: {
        const auto* binding = std::get_if<BufferBinding>(&entry.resource);
        if (binding == nullptr || !binding->buffer.impl) {
          return fail(expected);
        }
        const std::uint64_t total = binding->buffer.size();
        // A size of 0 means the rest of the buffer: 256 bytes with offset 64 bind 192. The min()
        // stops the subtraction from wrapping when the offset is past the end; offset 300 gives 0
        // instead of a huge size.
        const std::uint64_t size = binding->size == 0 ? total - std::min(total, binding->offset) : binding->size;
        // The explicit test for 0 catches an offset exactly at the end: offset 256 in a 256-byte
        // buffer gives size 0, and 256 + 0 is not greater than 256.
        if ((binding->buffer.usage() & buffer_usage::UNIFORM) == 0 || binding->offset + size > total ||
            size == 0 || size > impl->limits.max_uniform_buffer_binding_size) {
          return fail(fmt::format("binding {}: the buffer range or usage does not fit a uniform", entry.binding));
        }
        buffers[i] = { .buffer = binding->buffer.impl->buffer, .offset = binding->offset, .range = size };
        write.pBufferInfo = &buffers[i];
        core->resources.push_back(binding->buffer.impl);
        break;
      }
    }
    writes.push_back(write);
    // One pool size per entry, even when types repeat. Vulkan adds up entries of the same type, so
    // three uniform buffers reserve three descriptors.
    sizes.push_back({ .type = write.descriptorType, .descriptorCount = 1 });
  }

  // A group with no entries still gets a pool and a set; one unused sampler descriptor keeps the
  // list of sizes from being empty.
  if (sizes.empty()) {
    sizes.push_back({ .type = VK_DESCRIPTOR_TYPE_SAMPLER, .descriptorCount = 1 });
  }
  VkDescriptorPoolCreateInfo pool_info { .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                         .maxSets = 1,
                                         .poolSizeCount = static_cast<std::uint32_t>(sizes.size()),
                                         .pPoolSizes = sizes.data() };
  if (!impl->check(vkCreateDescriptorPool(impl->device, &pool_info, nullptr, &core->pool), "vkCreateDescriptorPool")) {
    return result;
  }
  // Counted before the set is allocated: if that allocation fails, the core's destructor destroys
  // the pool and takes the count back.
  detail::made(ObjectKind::DescriptorPool, impl->children);
  VkDescriptorSetAllocateInfo alloc { .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
                                      .descriptorPool = core->pool,
                                      .descriptorSetCount = 1,
                                      .pSetLayouts = &layout.impl->layout };
  if (!impl->check(vkAllocateDescriptorSets(impl->device, &alloc, &core->set), "vkAllocateDescriptorSets")) {
    return result;
  }
  // The set exists only now, so it is filled into the prepared writes. With no entries this loop
  // and the update below do nothing.
  for (VkWriteDescriptorSet& write : writes) {
    write.dstSet = core->set;
  }
  // Vulkan reads the image and buffer infos during this call, so the two arrays need to live only
  // until it returns.
  vkUpdateDescriptorSets(impl->device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  result.impl = std::move(core);
  return result;
}

ShaderModule Device::create_shader_module(const std::string& label, std::span<const std::uint8_t> spirv) const {
  ShaderModule result;
  std::uint32_t magic = 0;
  // Copied with memcpy because the bytes may not be aligned for a 32-bit read. With fewer than 4
  // bytes the value stays 0 and fails the comparison below.
  if (spirv.size() >= 4) {
    std::memcpy(&magic, spirv.data(), 4);
  }
  // A SPIR-V module is a sequence of 32-bit words that begins with a five-word header, hence at
  // least 20 bytes and a multiple of 4. The first word is compared in the machine's own byte
  // order, so a module in the opposite order is refused.
  if (spirv.size() < 20 || spirv.size() % 4 != 0 || magic != 0x07230203U) {
    impl->report(ErrorKind::Validation, fmt::format("shader module '{}': not SPIR-V", label));
    return result;
  }
  // Vulkan takes the code as 32-bit words, and the vector gives the alignment the byte span does
  // not promise.
  std::vector<std::uint32_t> words(spirv.size() / 4);
  std::memcpy(words.data(), spirv.data(), spirv.size());
  // The size is in bytes although the pointer is to words.
  VkShaderModuleCreateInfo info { .sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO,
                                  .codeSize = spirv.size(),
                                  .pCode = words.data() };
  auto core = std::make_shared<detail::ShaderCore>();
  core->device = impl;
  if (!impl->check(vkCreateShaderModule(impl->device, &info, nullptr, &core->module), "vkCreateShaderModule")) {
    return result;
  }
  detail::made(ObjectKind::ShaderModule, impl->children);
  result.impl = std::move(core);
  return result;
}

// Checks the descriptor, creates the pipeline layout, then the pipeline itself. Every failure
// returns a pipeline without an impl, and whatever was already created goes with the local core.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
  RenderPipeline result;
  auto fail = [&](const std::string& why) {
    impl->report(ErrorKind::Validation, fmt::format("render pipeline '{}': {}", d.label, why));
    return result;
  };
  if (!d.vertex.impl || !d.fragment.impl) {
    return fail("a shader module is invalid");
  }
  if (d.bind_group_layouts.size() > impl->limits.max_bind_groups) {
    return fail("too many bind group layouts");
  }
  // A size of 0 passes and means no push constants, whatever the stages. Otherwise the size must
  // be a multiple of 4 and at least one stage must be named: 6 bytes fail, and so do 16 bytes with
  // no stages.
  if (d.push_constant_size % 4 != 0 || d.push_constant_size > impl->limits.max_push_constant_size ||
      (d.push_constant_size > 0 && d.push_constant_stages == 0)) {
    return fail(fmt::format("push constant range of {} bytes does not fit", d.push_constant_size));
  }
  auto core = std::make_shared<detail::PipelineCore>();
  core->device = impl;
  // The format, size and stages are stored with the core because they cannot be read back from the
  // Vulkan handles.
  core->target_format = d.target_format;
  core->push_constant_size = d.push_constant_size;
  core->push_constant_stages = stages(d.push_constant_stages);
  std::vector<VkDescriptorSetLayout> set_layouts;
  // The position in the list becomes the set number: the first layout is set 0 in the shaders, the
  // second set 1.
  for (const BindGroupLayout& layout : d.bind_group_layouts) {
    if (!layout.impl) {
      return fail("a bind group layout is invalid");
    }
    core->layouts.push_back(layout.impl);
    set_layouts.push_back(layout.impl->layout);
  }
  // The range is always filled in, but the count below is 0 when there are no push constants,
  // because Vulkan does not allow a range of size 0.
  VkPushConstantRange range { .stageFlags = core->push_constant_stages, .offset = 0, .size = d.push_constant_size };
  VkPipelineLayoutCreateInfo layout_info { .sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                                           .setLayoutCount = static_cast<std::uint32_t>(set_layouts.size()),
                                           .pSetLayouts = set_layouts.data(),
                                           .pushConstantRangeCount = d.push_constant_size > 0 ? 1U : 0U,
                                           .pPushConstantRanges = &range };
  if (!impl->check(vkCreatePipelineLayout(impl->device, &layout_info, nullptr, &core->layout),
                   "vkCreatePipelineLayout")) {
    return result;
  }
  // From here on an early return leaves a core with a layout and no pipeline, which its destructor
  // handles.
  detail::made(ObjectKind::PipelineLayout, impl->children);

  // The entry names point into the strings of the descriptor, which outlive the create call.
  VkPipelineShaderStageCreateInfo shader_stages[2] = {
    { .sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
      .stage = VK_SHADER_STAGE_VERTEX_BIT,
      .module = d.vertex.impl->module,
      .pName = d.vertex_entry.c_str() },
    { .sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
      .stage = VK_SHADER_STAGE_FRAGMENT_BIT,
      .module = d.fragment.impl->module,
      .pName = d.fragment_entry.c_str() },
  };
  // No vertex bindings or attributes are declared, so the vertex shader has to get its data
  // elsewhere, for example from the vertex index or a bound resource.
  VkPipelineVertexInputStateCreateInfo vertex_input { .sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO };
  VkPipelineInputAssemblyStateCreateInfo assembly { .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
                                                    .topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST };
  // Only the counts are given; the rectangles are left null because both are dynamic state.
  VkPipelineViewportStateCreateInfo viewport { .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
                                               .viewportCount = 1,
                                               .scissorCount = 1 };
  // With culling off, triangles of either winding are drawn. The line width must be 1.0 even for
  // filled triangles unless the wide lines feature is enabled.
  VkPipelineRasterizationStateCreateInfo raster { .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
                                                  .polygonMode = VK_POLYGON_MODE_FILL,
                                                  .cullMode = VK_CULL_MODE_NONE,
                                                  .frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE,
                                                  .lineWidth = 1.0F };
  // One sample per pixel, so the target must be single-sampled too.
  VkPipelineMultisampleStateCreateInfo multisample { .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
                                                     .rasterizationSamples = VK_SAMPLE_COUNT_1_BIT };
  // All four channels are written with or without blending; a zero mask would discard the output.
  VkPipelineColorBlendAttachmentState blend {
    .blendEnable = d.blend ? VK_TRUE : VK_FALSE,
    .colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                      VK_COLOR_COMPONENT_A_BIT,
  };
  // Without a blend state the factors stay zero, and Vulkan ignores them while blending is
  // disabled.
  if (d.blend) {
    blend.srcColorBlendFactor = factor(d.blend->color.src_factor);
    blend.dstColorBlendFactor = factor(d.blend->color.dst_factor);
    blend.colorBlendOp = operation(d.blend->color.operation);
    blend.srcAlphaBlendFactor = factor(d.blend->alpha.src_factor);
    blend.dstAlphaBlendFactor = factor(d.blend->alpha.dst_factor);
    blend.alphaBlendOp = operation(d.blend->alpha.operation);
  }
  VkPipelineColorBlendStateCreateInfo color_blend { .sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
                                                    .attachmentCount = 1,
                                                    .pAttachments = &blend };
  // Viewport and scissor are not part of the pipeline, so one pipeline serves any target size, but
  // both must be set in the command buffer before a draw.
  VkDynamicState dynamic_states[2] = { VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR };
  VkPipelineDynamicStateCreateInfo dynamic { .sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
                                             .dynamicStateCount = 2,
                                             .pDynamicStates = dynamic_states };
  // Vulkan ties a pipeline to render passes that are compatible with this one. Load operations do
  // not count for compatibility but the format does, so the pipeline also works in a pass that
  // clears a target of the same format.
  VkRenderPass pass = impl->render_pass(detail::to_vk(d.target_format), LoadOp::Load);
  if (pass == VK_NULL_HANDLE) {
    impl->report(ErrorKind::Internal, fmt::format("render pipeline '{}': no render pass", d.label));
    return result;
  }
  VkGraphicsPipelineCreateInfo info { .sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
                                      .stageCount = 2,
                                      .pStages = shader_stages,
                                      .pVertexInputState = &vertex_input,
                                      .pInputAssemblyState = &assembly,
                                      .pViewportState = &viewport,
                                      .pRasterizationState = &raster,
                                      .pMultisampleState = &multisample,
                                      .pColorBlendState = &color_blend,
                                      .pDynamicState = &dynamic,
                                      .layout = core->layout,
                                      .renderPass = pass,
                                      .subpass = 0 };
  // No pipeline cache is used. When this fails, Vulkan leaves the handle null, so the destructor
  // releases only the pipeline layout.
  if (!impl->check(vkCreateGraphicsPipelines(impl->device, VK_NULL_HANDLE, 1, &info, nullptr, &core->pipeline),
                   "vkCreateGraphicsPipelines")) {
    return result;
  }
  detail::made(ObjectKind::Pipeline, impl->children);
  result.impl = std::move(core);
  return result;
}

}  // namespace gpu

# The effect definition document, compiled into the constant the plug-in reads, and the named
# parameter slots the kernel bodies read it through (EdgeBleedSlots.h, generated).
eb_embed_definition(eb_edge_bleed_definition ${CMAKE_CURRENT_LIST_DIR}/edge_bleed.xml)
eb_parameter_slots(eb_edge_bleed_slots ${CMAKE_CURRENT_LIST_DIR}/edge_bleed.xml
  NAMESPACE edge_bleed
  HEADER effects/edge_bleed/EdgeBleedSlots.h)

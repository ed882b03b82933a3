# The XML document on its own, for the store's exchange files and the fuzz build.
add_library(vantrel_xml STATIC
  ${CMAKE_CURRENT_LIST_DIR}/xml_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_entities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_file.cpp
)
target_link_libraries(vantrel_xml PUBLIC vantrel_core)

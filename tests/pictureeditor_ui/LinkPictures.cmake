# Links every picture editor picture (img_*.png) of the folder FROM into the
# folder TO.
file(MAKE_DIRECTORY ${TO})
file(GLOB pictures ${FROM}/img_*.png)
foreach(picture IN LISTS pictures)
  get_filename_component(name ${picture} NAME)
  file(CREATE_LINK ${picture} ${TO}/${name} SYMBOLIC)
endforeach()

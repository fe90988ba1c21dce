# zlib is the reference of the checksum and of the blend compression; the warp rows run over the
# tests' vector fields; the plug-in's encoders are measured beside the image kernels, and the
# black-level PNG beside libpng writing the same image.
target_link_libraries(OmbrinCodecBench PRIVATE ZLIB::ZLIB PNG::PNG Transforms TransformsTesting OmbrinDCore
                                               OmbrinImage PlatformDevice FrameworkCommon)

# Third-party libraries. scripts/setup installs them.

find_package(Threads REQUIRED)          # Threads::Threads
find_package(fmt REQUIRED)              # fmt::fmt
find_package(nlohmann_json REQUIRED)    # nlohmann_json::nlohmann_json
find_package(Boost 1.81 REQUIRED)       # Boost::headers
find_package(CLI11 REQUIRED)            # CLI11::CLI11
find_package(ZLIB REQUIRED)             # ZLIB::ZLIB
find_package(OpenSSL 3 REQUIRED)        # OpenSSL::SSL, OpenSSL::Crypto

find_package(PkgConfig REQUIRED)        # PkgConfig::NAME
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(SHAPELIB REQUIRED IMPORTED_TARGET shapelib)
pkg_check_modules(GEOS REQUIRED IMPORTED_TARGET geos)
pkg_check_modules(PROJ REQUIRED IMPORTED_TARGET proj)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-i18n icu-uc)
pkg_check_modules(XML REQUIRED IMPORTED_TARGET libxml-2.0 libxslt)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(XERCES REQUIRED IMPORTED_TARGET xerces-c)
find_package(Protobuf REQUIRED)         # protobuf::libprotobuf, protobuf_generate
find_package(EXPAT REQUIRED)            # EXPAT::EXPAT

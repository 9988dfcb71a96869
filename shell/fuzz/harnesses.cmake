# The fuzz harnesses, by name: shell/fuzz/<name>.cpp defines quarvel::fuzz::<name> (listed in
# harnesses.h) and shell/fuzz/corpus/<name> holds its seeds. Read by shell/fuzz/CMakeLists.txt
# (the libFuzzer targets) and shell/CMakeLists.txt (the corpus check of the ordinary test run).
set(QUARVEL_FUZZ_HARNESS_NAMES
    bridge_message update_manifest http_request update_package loopback_server asset_request
    download_name deep_link http_response minisign)
# Sources the harnesses share.
set(QUARVEL_FUZZ_SUPPORT_SOURCES fixture_assets.cpp)

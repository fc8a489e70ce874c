# The windowed program's start-up, from a new process to the first sentence's tiles on screen, on
# databases of 10,000 to 1,000,000 sentences (offscreen platform), beside a bare window's.
add_executable(bench_launch ${CMAKE_CURRENT_LIST_DIR}/LaunchBench.cpp)
target_link_libraries(bench_launch PRIVATE lq_app benchmark::benchmark)
set_target_properties(bench_launch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

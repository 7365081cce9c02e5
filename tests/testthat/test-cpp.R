run_cpp_tests("contagium")

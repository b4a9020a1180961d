// Writes a C++ source that embeds every given file (through the assembler's
// .incbin) in a table keyed by its path relative to the web root, for the
// static file table of the server.
// An argument NAME=PATH embeds a file from outside the web root (a font or a
// script from an installed package) under the web path NAME.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: embed_gen ROOT OUT FILE|NAME=PATH...\n");
    return 2;
  }
  std::string root = argv[1];
  if (!root.empty() && root.back() != '/') root += '/';
  std::ostringstream out;
  out << "// Generated from web/ at build time; do not edit.\n"
         "#include \"core/static_files.h\"\n"
         "namespace vantorel {\n";
  std::vector<std::string> names;
  std::ostringstream asmText, decls;
  for (int i = 3; i < argc; ++i) {
    std::string path = argv[i];
    std::string name;
    if (auto eq = path.find('='); eq != std::string::npos) {
      name = path.substr(0, eq);
      path = path.substr(eq + 1);
    } else if (path.compare(0, root.size(), root) == 0) {
      name = path.substr(root.size());
    } else {
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "embed_gen: cannot read %s\n", path.c_str());
      return 1;
    }
    // The assembler copies the bytes in (.incbin): no huge arrays for the
    // compiler to parse, so fonts cost nothing at build time.
    if (path.find_first_of("\"\\\n") != std::string::npos) {
      std::fprintf(stderr, "embed_gen: move the sources to a folder without quotes or backslashes: %s\n",
                   path.c_str());
      return 1;
    }
    const std::string& quoted = path;
    std::string sym = "vantorel_web_" + std::to_string(names.size());
    asmText << "__asm__(\".section .rodata\\n.balign 16\\n.globl " << sym << "\\n.hidden " << sym << "\\n" << sym
            << ":\\n.incbin \\\"" << quoted << "\\\"\\n.globl " << sym << "_end\\n.hidden " << sym << "_end\\n"
            << sym << "_end:\\n.previous\");\n";
    decls << "extern \"C\" const char " << sym << "[], " << sym << "_end[];\n";
    names.push_back(name);
  }
  out << asmText.str() << decls.str()
      << "\nconst std::vector<EmbeddedFile>& embeddedFiles() {\n"
         "  static const std::vector<EmbeddedFile> files = {\n";
  for (size_t i = 0; i < names.size(); ++i) {
    std::string sym = "vantorel_web_" + std::to_string(i);
    out << "    {\"" << names[i] << "\", std::string_view(" << sym << ", static_cast<size_t>(" << sym << "_end - "
        << sym << "))},\n";
  }
  out << "  };\n  return files;\n}\n}  // namespace vantorel\n";
  std::string text = out.str();
  std::ifstream old(argv[2], std::ios::binary);
  std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  if (previous == text) return 0;
  std::ofstream dst(argv[2], std::ios::binary | std::ios::trunc);
  dst << text;
  return dst ? 0 : 1;
}

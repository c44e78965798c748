// Command line, document reading and printing of the prompt-request tool.
#include "tools/promptrequest/PromptRequestTool.h"

#include <charconv>
#include <exception>
#include <optional>

#include "document/BrindlecastDoc.h"
#include "llm/MessageAssembly.h"
#include "llm/WireDialect.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"

namespace prompt_request {

// Turns one block of a saved document into the chat request built for it and prints that as JSON.
// Parse records in a CommandLine which switches were given; Run then loads the document, finds the
// block and lets Options merge the switches with the values stored in the document and the
// settings. The filled ChatRequest goes through either the OpenAI or the Anthropic body builder.
// Each step relies on the one before, and the first failure ends the run with a message.
const char kUsage[] =
    "usage: quillfern-prompt-request DOCUMENT BLOCK [options]\n"
    "BLOCK is the block's id, or # and its card number as the block view shows it\n"
    "(#1 is the first card).\n"
    "Prints the chat request body built for the block: a rewrite of a text block,\n"
    "the summary of a summary block. The switches the document stores for the\n"
    "editing pane give the defaults; the options change them.\n"
    "  --settings FILE      prompt-flow settings file (default: the built-in settings)\n"
    "  --template TEXT      user prompt template (default: the document's, else the settings')\n"
    "  --model NAME         name the model in the request\n"
    "  --stream             ask for a streamed reply\n"
    "  --previous N         previous paragraphs to include\n"
    "  --following N        following paragraphs to include\n"
    "  --summaries, --no-summaries, --lore, --no-lore\n"
    "  --no-system          leave out the settings' system prompt\n"
    "  --extra TEXT         extra system text; --no-extra leaves it out\n"
    "  --anthropic          print the Anthropic messages body instead\n"
    "  --wire               print the body exactly as sent (compact)\n";

namespace {

// The optional fields stay empty until their switch is seen, so Options can tell a switch that was
// left out from one given an empty, zero or false value.
struct CommandLine {
  std::string document;
  // The block's id, or its 1-based card number when `byCard`.
  std::uint32_t blockId = 0;
  bool byCard = false;
  std::string settingsFile;
  std::optional<std::u16string> promptTemplate;
  std::optional<std::u16string> model;
  bool stream = false;
  std::optional<std::int32_t> previous, following;
  std::optional<bool> summaries, lore, extra;
  bool noSystem = false;
  std::optional<std::u16string> extraText;
  bool anthropic = false;
  bool wire = false;
};

// Accepts the text only if all of it is a number that fits the type. from_chars stops at the first
// character it cannot use, so 12x fails the end test; an empty text, a leading space or a plus
// sign fails too, as does a minus sign for an unsigned type.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Fills `line`; a message for `err` when the command line is wrong.
std::optional<std::string> Parse(const std::vector<std::string>& args, CommandLine& line) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Stepping i here makes the loop pass over the value, so it is not read again as a switch or a
    // positional argument. Null means the command line has ended.
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    // The target changes only on success. A minus sign parses for this signed type, so -3 has to
    // be turned away by the range test, while 0 is a valid count.
    auto count = [&](std::optional<std::int32_t>& target) -> bool {
      const std::string* text = value();
      std::int32_t number = 0;
      if (!text || !ParseNumber(*text, number) || number < 0) return false;
      target = number;
      return true;
    };
    if (arg == "--stream") {
      line.stream = true;
    } else if (arg == "--anthropic") {
      line.anthropic = true;
    } else if (arg == "--wire") {
      line.wire = true;
    } else if (arg == "--summaries" || arg == "--no-summaries") {
      line.summaries = arg == "--summaries";
    } else if (arg == "--lore" || arg == "--no-lore") {
      line.lore = arg == "--lore";
    } else if (arg == "--no-system") {
      line.noSystem = true;
    } else if (arg == "--no-extra") {
      line.extra = false;
    } else if (arg == "--previous" || arg == "--following") {
      if (!count(arg == "--previous" ? line.previous : line.following)) return arg + " needs a count";
    } else if (arg == "--settings" || arg == "--template" || arg == "--model" || arg == "--extra") {
      const std::string* text = value();
      if (!text) return arg + " needs a value";
      if (arg == "--settings") line.settingsFile = *text;
      if (arg == "--template") line.promptTemplate = platform::Utf8ToUtf16(*text);
      if (arg == "--model") line.model = platform::Utf8ToUtf16(*text);
      if (arg == "--extra") {
        line.extra = true;
        line.extraText = platform::Utf8ToUtf16(*text);
      }
    } else if (arg.starts_with("--")) {
      return "unknown option " + arg;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return "a document and a block id are needed";
  line.document = positional[0];
  line.byCard = positional[1].starts_with('#');
  // For #3 the substring drops the # and 3 is parsed. #0 is refused because cards count from 1,
  // which lets Run subtract 1 without wrapping; a plain 0 passes here and is left to FindBlock.
  if (!ParseNumber(positional[1].substr(line.byCard ? 1 : 0), line.blockId) || (line.byCard && line.blockId == 0))
    return "not a block id or card number: " + positional[1];
  return std::nullopt;
}

// The text being rewritten: the block's edit version, else its live one.
std::u16string CurrentText(const BookBlock& block) {
  // An editIndex at or past the number of versions selects nothing, so the live version is used,
  // and without one the text is empty.
  if (block.editIndex < block.versions.size()) return block.versions[block.editIndex].text;
  const BlockVersion* live = block.LiveVersion();
  return live ? std::u16string(live->text) : std::u16string();
}

// A switch wins over the value stored in the document; for the template, the settings come last.
llm::RewriteRequestOptions Options(const CommandLine& line, const BookData& book, const BookBlock& block,
                                   const llm::PromptFlowSettings& settings) {
  const bool summary = block.kind == kBlockSummary;
  llm::RewriteRequestOptions options;
  options.model = line.model.value_or(u"");
  options.sendModel = line.model.has_value();
  options.stream = line.stream;
  // Unlike the switches resolved with value_or, --no-system can only turn this off: a document
  // that leaves the system prompt out cannot be overruled.
  options.useSystemPrompt = book.includeSystemPrompt && !line.noSystem;
  options.useExtraSystem = line.extra.value_or(book.includeDocSystemPrompt);
  options.extraSystemText = line.extraText.value_or(book.docSystemPrompt);
  const std::u16string& stored = summary ? book.summaryPrompt : book.rewritePrompt;
  // A summary block without --template and with an empty summaryPrompt in the document takes the
  // one from the settings; other blocks go through the same steps with rewritePrompt.
  options.promptTemplate =
      line.promptTemplate.value_or(!stored.empty() ? stored : summary ? settings.summaryPrompt : settings.rewritePrompt);
  options.currentText = CurrentText(block);
  options.includeLore = line.lore.value_or(book.includeLore);
  options.includeSummaries = line.summaries.value_or(book.includeSummaries);
  options.previousParagraphCount = line.previous.value_or(book.previousBlocks);
  options.followingParagraphCount = line.following.value_or(book.nextBlocks);
  return options;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  CommandLine line;
  if (const std::optional<std::string> problem = Parse(args, line)) {
    err << "quillfern-prompt-request: " << *problem << "\n" << kUsage;
    return 2;
  }

  CBrindlecastDoc doc;
  try {
    // Reading, opening the archive and loading share one try, so a standard exception from any of
    // them gives the same message and status.
    const std::vector<std::uint8_t> bytes = platform::ReadFileBytes(line.document, std::size_t{2} << 30);
    platform::Archive archive = platform::Archive::ForLoading(bytes);
    doc.Serialize(archive);
  } catch (const std::exception& error) {
    err << "quillfern-prompt-request: cannot read " << line.document << ": " << error.what() << "\n";
    return 1;
  }
  if (line.byCard) {
    if (line.blockId > doc.book.blocks.size()) {
      err << "quillfern-prompt-request: the document has " << doc.book.blocks.size() << " cards, no card #"
          << line.blockId << "\n";
      return 1;
    }
    // FindBlock looks up by id, so a card number is first turned into the id of the card at that
    // place: with 5 cards, #5 gives blocks[4].id and #6 is refused above.
    line.blockId = doc.book.blocks[line.blockId - 1].id;
  }
  const BookBlock* block = doc.book.FindBlock(line.blockId);
  // A missing block and a picture both stop here; only the picture adds the word "text" to the
  // message.
  if (!block || block->IsPicture()) {
    err << "quillfern-prompt-request: the document has no " << (block ? "text " : "") << "block " << line.blockId
        << "\n";
    return 1;
  }

  llm::PromptFlowSettings settings;
  settings.SetDefaults();
  if (!line.settingsFile.empty() && !settings.LoadFromFile(line.settingsFile)) {
    err << "quillfern-prompt-request: cannot read the settings file " << line.settingsFile << "\n";
    return 1;
  }

  const llm::RewriteRequestOptions options = Options(line, doc.book, *block, settings);
  llm::ChatRequest request;
  if (block->kind == kBlockSummary) {
    llm::BuildSummaryRequest(doc.book, line.blockId, settings, options, request);
  } else {
    llm::BuildRewriteRequest(doc.book, line.blockId, settings, options, request);
  }
  const nlohmann::json body =
      line.anthropic ? llm::BuildAnthropicRequestBody(request) : llm::BuildOpenAiRequestBody(request, false);
  // A plain dump throws on a string that is not valid UTF-8; the replace handler puts a
  // replacement character there, so the indented form still prints.
  out << (line.wire ? llm::SerializeRequestBody(body) : body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace))
      << "\n";
  return 0;
}

}  // namespace prompt_request

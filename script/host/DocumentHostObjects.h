// The document as scripts see it: the document, its block list, a block, a
// block's versions ("variations") and one version. Blocks are held by id and
// looked up at every access, so a block deleted meanwhile reads as gone
// (null) and its writes change nothing. Reads and writes run on the UI
// thread through the run's runOnUiThread, writes past the edit gate, each
// finished before the call returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/ScriptValue.h"
#include "script/host/ScriptHost.h"

namespace script::host {

class DocumentObject : public ScriptObjectBase {
 public:
  explicit DocumentObject(std::shared_ptr<const HostRun> run) : run_(std::move(run)) {}
  bool hasProperty(const std::u16string& name) override;
  ScriptValue getProperty(const std::u16string& name) override;
  bool setProperty(const std::u16string& name, const ScriptValue& value) override;
  bool hasMethod(const std::u16string& name) override;
  ScriptValue callMethod(const std::u16string& name, const std::vector<ScriptValue>& arguments) override;
  std::shared_ptr<IScriptIterator> iterate() override;
  std::u16string typeName() override { return u"Document"; }

 private:
  std::shared_ptr<const HostRun> run_;
};

class BlocksArrayObject : public ScriptObjectBase {
 public:
  explicit BlocksArrayObject(std::shared_ptr<const HostRun> run) : run_(std::move(run)) {}
  bool hasProperty(const std::u16string& name) override;
  ScriptValue getProperty(const std::u16string& name) override;
  ScriptValue getIndex(int32_t index) override;
  std::u16string typeName() override { return u"BlocksArray"; }

 private:
  std::shared_ptr<const HostRun> run_;
};

class BlockObject : public ScriptObjectBase {
 public:
  BlockObject(std::shared_ptr<const HostRun> run, uint32_t blockId) : run_(std::move(run)), blockId_(blockId) {}
  bool hasProperty(const std::u16string& name) override;
  ScriptValue getProperty(const std::u16string& name) override;
  bool setProperty(const std::u16string& name, const ScriptValue& value) override;
  bool hasMethod(const std::u16string& name) override;
  ScriptValue callMethod(const std::u16string& name, const std::vector<ScriptValue>& arguments) override;
  std::u16string typeName() override { return u"Block"; }
  uint32_t BlockId() const { return blockId_; }

 private:
  std::shared_ptr<const HostRun> run_;
  uint32_t blockId_;
};

class VariationsArrayObject : public ScriptObjectBase {
 public:
  VariationsArrayObject(std::shared_ptr<const HostRun> run, uint32_t blockId)
      : run_(std::move(run)), blockId_(blockId) {}
  bool hasProperty(const std::u16string& name) override;
  ScriptValue getProperty(const std::u16string& name) override;
  ScriptValue getIndex(int32_t index) override;
  std::shared_ptr<IScriptIterator> iterate() override;
  std::u16string typeName() override { return u"VariationsArray"; }

 private:
  std::shared_ptr<const HostRun> run_;
  uint32_t blockId_;
};

class VariationObject : public ScriptObjectBase {
 public:
  VariationObject(std::shared_ptr<const HostRun> run, uint32_t blockId, uint32_t index)
      : run_(std::move(run)), blockId_(blockId), index_(index) {}
  bool hasProperty(const std::u16string& name) override;
  ScriptValue getProperty(const std::u16string& name) override;
  bool setProperty(const std::u16string& name, const ScriptValue& value) override;
  std::u16string typeName() override { return u"Variation"; }

 private:
  std::shared_ptr<const HostRun> run_;
  uint32_t blockId_;
  uint32_t index_;
};

// Block id of a block argument: 0 for null, the id of a Block (also a gone
// one); anything else raises "<method>: argument must be a block object or null".
uint32_t BlockIdFromArgument(const ScriptValue& value, std::u16string_view method);

}  // namespace script::host

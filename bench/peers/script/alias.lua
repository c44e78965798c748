local a = {}
for i = 1, 100000 do
  local b = a
  b[#b + 1] = i
  a = b
end
print(#a)

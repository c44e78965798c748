local a = {}
local b = {}
for i = 1, 100000 do
  a = b
  a[#a + 1] = i
  b = a
end
print(#a)

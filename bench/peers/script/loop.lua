local x = 0
for i = 1, 10000000 do
  x = x + i * 2 - 1
end
local i = 0
local total = 0
while i < 5000000 do
  i = i + 1
  total = total + i
end
print(x, total)

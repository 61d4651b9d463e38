#pragma once

// Texts the database stores as keys: written and matched by the program, so each is defined once
// here. They are UTF-8; QString::fromUtf8 turns one into a value to bind.
namespace StoredKeys {

// Operator.Type of the operators the login offers.
inline constexpr const char* OperatorType = "操作员";

// Sort.Type of the three category trees.
namespace Tree {
inline constexpr const char* Goods = "Goods";
inline constexpr const char* Contacts = "Cout";
inline constexpr const char* Samples = "Model";
} // namespace Tree

// Other.Type of the lookup lists.
namespace Lookup {
inline constexpr const char* Safety = "安全规范";
inline constexpr const char* OutputStyle = "输出式样";
inline constexpr const char* SampleSendState = "送样状态";
inline constexpr const char* SampleSignState = "回签状态";
inline constexpr const char* SampleModel = "样品型号";
inline constexpr const char* Series = "系列规格";
inline constexpr const char* Electric = "电气规格";
inline constexpr const char* DcPlug = "DC头规格";
inline constexpr const char* DeliverMode = "交货方式";
inline constexpr const char* DeliverPlace = "交货地点";
inline constexpr const char* PayMode = "付款方式";
inline constexpr const char* PayPlace = "付款地点";
inline constexpr const char* Currency = "结算货币";
inline constexpr const char* CurrencySign = "货币符号";
inline constexpr const char* QuantityUnit = "数量单位";
inline constexpr const char* UnitSign = "单位符号";
inline constexpr const char* OtherUnit = "其他单位";
inline constexpr const char* OtherSign = "其他符号";
inline constexpr const char* TaxForm = "课税形式";
// The tax-rate list has always been stored under this name.
inline constexpr const char* TaxRate = "速率资料";
inline constexpr const char* BusinessState = "业务状态";
inline constexpr const char* Quoter = "报价员资料";
inline constexpr const char* Salesman = "业务员资料";
inline constexpr const char* Department = "部门资料";
} // namespace Lookup

// T_Bill.Estate / T_BillDetail.Estate: the business state of a document.
namespace Estate {
// A document that a later revision replaces.
inline constexpr const char* Revised = "已修订";
} // namespace Estate

} // namespace StoredKeys
